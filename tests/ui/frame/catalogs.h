#pragma once
// The interface's catalogs as the tests read them: translations/wendax_<language>.ts
// of the source tree, one entry per context and text.

#include <QFile>
#include <QString>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wendax::test {

inline QString catalogPath(const QString& language)
{
    return QStringLiteral(WENDAX_TEST_SOURCE_DIR "/translations/wendax_%1.ts").arg(language);
}

// One message of a catalog, with what a reader needs to find it.
struct SMessage {
    QString context;
    QString source;
    QString translation; // the numerus forms run together
    QString type;        // "unfinished", "vanished", "obsolete" or empty
};

inline std::vector<SMessage> readCatalog(const QString& path)
{
    std::vector<SMessage> messages;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << path.toStdString();
        return messages;
    }
    QXmlStreamReader xml(&file);
    QString context;
    SMessage m;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement() && xml.name() == u"message") {
            messages.push_back(m);
            continue;
        }
        if (!xml.isStartElement())
            continue;
        if (xml.name() == u"name") {
            context = xml.readElementText();
        } else if (xml.name() == u"message") {
            m = SMessage{context, {}, {}, {}};
        } else if (xml.name() == u"source") {
            m.source = xml.readElementText();
        } else if (xml.name() == u"translation") {
            m.type = xml.attributes().value(QStringLiteral("type")).toString();
            m.translation = xml.readElementText(QXmlStreamReader::IncludeChildElements);
        }
    }
    EXPECT_FALSE(xml.hasError()) << path.toStdString() << ": " << xml.errorString().toStdString();
    return messages;
}

inline std::string describe(const SMessage& m)
{
    return "context \"" + m.context.toStdString() + "\", text \"" + m.source.toStdString() + "\"";
}

} // namespace wendax::test
