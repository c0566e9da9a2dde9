/*
 * Shows when the clock last reported a successful sync, with the full date as hover help.
 * Construction, the clock's signal and a change of the status flag all lead to refresh(), which
 * derives text, help and visibility anew.
 */
#include "widget/desktop_widget_sync_label.h"

#include "model/native_desktop_sync_clock.h"

#include <QLocale>

using namespace Qt::StringLiterals;

namespace {

QLocale chinese()
{
    return QLocale(QLocale::Chinese, QLocale::SimplifiedHanScript, QLocale::China);
}

} // namespace

DesktopWidgetSyncLabel::DesktopWidgetSyncLabel(NativeDesktopSyncClock *clock, std::function<QDate()> today,
                                               QWidget *parent)
    : QLabel(parent), m_clock(clock), m_today(std::move(today))
{
    setObjectName(u"syncLabel"_s);
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    QFont font = this->font();
    font.setPixelSize(10);
    setFont(font);
    // Must be set before the refresh() below, which calls it once there is a time to show.
    if (!m_today)
        m_today = [] { return QDate::currentDate(); };
    if (m_clock)
        connect(m_clock, &NativeDesktopSyncClock::lastSuccessChanged, this, &DesktopWidgetSyncLabel::refresh);
    refresh();
}

QString DesktopWidgetSyncLabel::shownText(const std::optional<QDateTime> &lastSuccess, QDate today)
{
    if (!lastSuccess)
        return {};
    const QLocale locale = chinese();
    const QString time = locale.toString(lastSuccess->time(), u"HH:mm"_s);
    // With a last success on 5 March at 09:07, that day shows "09:07" and any other day "3月5日
    // 09:07"; the year appears only in the help.
    if (lastSuccess->date() == today)
        return time;
    return locale.toString(lastSuccess->date(), u"M月d日"_s) + u' ' + time;
}

QString DesktopWidgetSyncLabel::helpText(const QDateTime &lastSuccess)
{
    return u"上次同步："_s + chinese().toString(lastSuccess, u"yyyy年M月d日 HH:mm"_s);
}

void DesktopWidgetSyncLabel::refresh()
{
    const std::optional<QDateTime> last = m_clock ? m_clock->lastSuccess() : std::nullopt;
    if (!last) {
        clear();
        setToolTip({});
        setVisible(false);
        return;
    }
    setText(u"已同步 "_s + shownText(last, m_today()));
    setToolTip(helpText(*last));
    // A status hides the label but its text stays up to date.
    setVisible(!m_statusShown);
}

void DesktopWidgetSyncLabel::setStatusShown(bool shown)
{
    m_statusShown = shown;
    // Goes through refresh() so that a label without a time stays hidden when the status ends.
    refresh();
}
