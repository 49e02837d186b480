#pragma once

// The sample project and its print page as the print commands make it, for the print benchmarks
// (KESTAVO_PROJECT_SAMPLE names the sample breaker project).

#include "app/project/printpage.h"
#include "platform/xmldocument.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdio>
#include <optional>

namespace printbench {

// The sample project, kept as UTF-8 text, read as the file a save writes (its declaration names
// UTF-16, the encoding of the saved file).
inline QByteArray sampleProject()
{
    QFile sample(QStringLiteral(KESTAVO_PROJECT_SAMPLE));
    QByteArray bytes = sample.open(QIODevice::ReadOnly) ? sample.readAll() : QByteArray();
    bytes.replace("encoding=\"UTF-16\"", "encoding=\"UTF-8\"");
    return bytes;
}

// The print page of a project: the shipped stylesheet prepared for English, the project
// transformed into the page. None, with the cause on stderr, where either does not load.
inline std::optional<QString> printPage(const QByteArray& projectBytes)
{
    const QString prepared = project::PrepareStylesheet(QStringLiteral(KESTAVO_SOURCE_DATA_DIR "/Kyr.xsl"),
                                                        QStringLiteral(KESTAVO_SOURCE_DATA_DIR "/KyrPrintDate.txt"),
                                                        QStringLiteral(KESTAVO_SOURCE_DATA_DIR "/KyrPrintNumber.txt"),
                                                        QStringLiteral("1033"));
    XmlDocument projectDoc;
    XmlDocument stylesheet;
    if (!projectDoc.loadMemory(projectBytes)) {
        std::fprintf(stderr, "the project from %s did not load\n", KESTAVO_PROJECT_SAMPLE);
        return std::nullopt;
    }
    if (!stylesheet.loadMemory(prepared.toUtf8())) {
        std::fprintf(stderr, "the prepared stylesheet did not load\n");
        return std::nullopt;
    }
    return project::TransformToPage(projectDoc, stylesheet);
}

// The page as the print command writes its file (UTF-16, little-endian, with a byte-order mark),
// for the page printer to read.
inline QByteArray pageFile(const QString& page)
{
    QByteArray bytes("\xff\xfe", 2);
    for (const QChar c : page) {
        const char16_t u = c.unicode();
        bytes.append(char(u & 0xFF)).append(char(u >> 8));
    }
    return bytes;
}

} // namespace printbench
