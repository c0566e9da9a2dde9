#include "model/orv_model.h"

using namespace Qt::StringLiterals;

// The exchange is named before it is handed on: GCC 12 destroys a lambda temporary inside a
// co_await expression twice, and the captured bytes with it.
QCoro::Task<bool> OrvModel::importLegacy(QByteArray bytes)
{
    Exchange<bool> exchange = [this, bytes](bool &imported) -> QCoro::Task<> {
        // A raw body: the client gives it the upload time-out.
        const NativeImportReceipt receipt = co_await request<NativeImportReceipt>(
            u"v1/schedule/import"_s, u"POST"_s, m_token, std::nullopt, bytes);
        imported = true;
        m_materializedMonths.clear();
        setMessage(u"已导入 "_s + QString::number(receipt.tasks) + u" 项安排、"_s
                   + QString::number(receipt.summaries) + u" 条总结、"_s + QString::number(receipt.calendars)
                   + u" 个日历分类、"_s + QString::number(receipt.anniversaries) + u" 个纪念日；跳过 "_s
                   + QString::number(receipt.skipped) + u" 条已有记录。"_s);
        // A failure of the reload replaces the summary with its own message; the import stands.
        co_await readTasks();
    };
    co_return co_await reported(Wait::none, std::move(exchange));
}
