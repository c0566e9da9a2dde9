// The sign-in screen of the root view.

#include "app/orv_root.h"

#include <QLabel>
#include <QVBoxLayout>

QWidget *OrvRoot::signInScreen()
{
    if (m_signInScreen)
        return m_signInScreen;
    // Until the sign-in form joins, a plain page stands in for it.
    m_signInScreen = new QWidget(this);
    m_signInScreen->setObjectName(QStringLiteral("signInPlaceholder"));
    auto *label = new QLabel(QStringLiteral("请登录"), m_signInScreen);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    auto *layout = new QVBoxLayout(m_signInScreen);
    layout->addWidget(label);
    return m_signInScreen;
}
