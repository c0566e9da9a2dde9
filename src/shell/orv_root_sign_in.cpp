// The sign-in screen of the root view.

#include "account/orv_sign_in_view.h"
#include "shell/orv_root.h"

QWidget *OrvRoot::signInScreen()
{
    // Made once and kept, so that the mode, the entries and the code cool-downs survive routing.
    if (!m_signInScreen)
        m_signInScreen = new OrvSignInView(m_model, this);
    return m_signInScreen;
}
