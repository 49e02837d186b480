/*
 * An `ITextLookup` that reads the shipped XML text file once at construction. It keeps only the
 * `Text` elements in the requested language under the `Obj` named `Rahmen`, keyed by the name of
 * the most recent `Res` element. If the file cannot be opened, every lookup returns an empty
 * string.
 */
#pragma once

// The texts of object "Rahmen" in one language, read from the shipped language file: what the
// user reads in the print step's boxes and dialog.

#include "interfaces/textlookup.h"

#include <QFile>
#include <QHash>
#include <QXmlStreamReader>

namespace testsupport_print {

class ShippedTexts : public ITextLookup {
public:
    explicit ShippedTexts(const char* language) : m_language(QLatin1String(language))
    {
        QFile file(QStringLiteral(KESTAVO_SOURCE_DATA_DIR "/KyrResourceText.xml"));
        if (!file.open(QIODevice::ReadOnly))
            return;
        QXmlStreamReader xml(&file);
        QString object;
        int number = 0;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (xml.name() == QLatin1String("Obj"))
                object = xml.attributes().value(QLatin1String("name")).toString();
            else if (xml.name() == QLatin1String("Res"))
                number = xml.attributes().value(QLatin1String("name")).toInt();
            else if (xml.name() == QLatin1String("Text") && object == QLatin1String("Rahmen")
                     && xml.attributes().value(QLatin1String("lang")) == m_language)
                m_texts.insert(number, xml.attributes().value(QLatin1String("text")).toString());
        }
    }
    // The object name is ignored; an unknown number returns an empty string.
    QString GetResourceText(const QString&, int number) override { return m_texts.value(number); }

private:
    QString m_language;
    QHash<int, QString> m_texts;
};

} // namespace testsupport_print
