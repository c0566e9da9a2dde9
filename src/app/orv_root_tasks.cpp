// The main schedule screen of the root view.

#include "app/orv_root.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

QString accountTitle(const OrvProfile &profile)
{
    if (profile.displayName && !profile.displayName->trimmed().isEmpty())
        return *profile.displayName;
    return profile.account;
}

} // namespace

QWidget *OrvRoot::tasks(const OrvProfile &profile)
{
    if (!m_tasksScreen) {
        // Until the day plan and the calendar join, a plain page names the signed-in account.
        m_tasksScreen = new QWidget(this);
        m_tasksScreen->setObjectName(QStringLiteral("schedulePlaceholder"));
        m_tasksAccountLabel = new QLabel(m_tasksScreen);
        m_tasksAccountLabel->setObjectName(QStringLiteral("scheduleAccountLabel"));
        m_tasksAccountLabel->setTextFormat(Qt::PlainText);
        m_tasksAccountLabel->setAlignment(Qt::AlignCenter);
        auto *layout = new QVBoxLayout(m_tasksScreen);
        layout->addWidget(m_tasksAccountLabel);
    }
    m_tasksAccountLabel->setText(accountTitle(profile));
    return m_tasksScreen;
}
