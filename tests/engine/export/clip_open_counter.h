#pragma once
// Counts the recordings a clip export opens, from the export's trace of
// each open ("clip export opens PATH" in wendax.engine.export), for the
// lifetime of the counter; opens on any thread count.
#include <QLoggingCategory>
#include <QString>
#include <QStringList>
#include <mutex>

namespace wendax::test {

class COpenCounter {
public:
    COpenCounter()
    {
        {
            std::lock_guard lock(s_mutex);
            s_opened.clear();
        }
        QLoggingCategory::setFilterRules(QStringLiteral("wendax.engine.export.debug=true"));
        m_previous = qInstallMessageHandler(&COpenCounter::capture);
    }
    ~COpenCounter()
    {
        qInstallMessageHandler(m_previous);
        QLoggingCategory::setFilterRules(QString());
    }
    COpenCounter(const COpenCounter&) = delete;
    COpenCounter& operator=(const COpenCounter&) = delete;

    int Opens(const QString& path) const
    {
        std::lock_guard lock(s_mutex);
        return int(s_opened.count(path));
    }

private:
    static void capture(QtMsgType, const QMessageLogContext& context, const QString& message)
    {
        static const QString kOpens = QStringLiteral("clip export opens ");
        if (context.category && qstrcmp(context.category, "wendax.engine.export") == 0 && message.startsWith(kOpens)) {
            std::lock_guard lock(s_mutex);
            s_opened << message.mid(kOpens.size());
        }
    }

    QtMessageHandler m_previous = nullptr;
    static inline std::mutex s_mutex;
    static inline QStringList s_opened;
};

} // namespace wendax::test
