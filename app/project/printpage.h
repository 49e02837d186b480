#pragma once

// The print page of a project file: an HTML page made from the project file by an XSL
// transformation and written beside it in UTF-16 with its byte-order mark.
//
// The stylesheet is prepared for the selected language before each use: every marker "Text(n)"
// becomes text n of object "Druckvorlage", and two replacement files in the program folder
// (texts 10 and 21 of object "Filename") each give one search text and its replacement in the
// selected language. The stylesheet and both replacement files are read again on every call.
//
// Replacement file grammar: every line is compared whole and exactly. A line "1000" announces
// that the next line is the search text; a line equal to the language identifier of the selected
// language (for example "1033") announces that the next line is the replacement text; any other
// line is text, taken when the line before announced it and otherwise ignored. A line taken as
// text is still tested for being an announcement. When a file announces more than one of either,
// the last one counts. A language the file does not name gets the empty replacement.

#include <QByteArray>
#include <QString>
#include <QStringList>

class XmlDocument;

namespace project {

// The lines of a text file read as 8-bit text (UTF-8): a line ends at CR LF, at a lone CR or at a
// lone LF; the line break is not part of the line. A break at the very end starts no further line.
QStringList TextFileLines(const QByteArray& bytes);

// What a replacement file gives for one language.
struct TextReplacement {
    QString search;       // empty when the file announces none (or an empty one)
    QString replacement;  // empty when the file names no replacement for the language
};

// Reads the lines of a replacement file by the grammar above.
TextReplacement ReadReplacement(const QStringList& lines, const QString& languageId);

// Every "@Datum" of a text as "Kommentar/@Datum": the pair of the date replacement file that
// applies to the date of the project's comment.
QString CommentDateForm(const QString& text);

// The line with every marker "Text(n)" replaced by text n of object "Druckvorlage" in the
// selected language (n is the leading number of what stands between the brackets, rounded to
// the nearest whole number, halves to even). Markers are found in the line as it was passed;
// language texts that hold markers themselves are not expanded again. A "Text(" without a ")"
// after it or a number outside -32768 to 32767 shows the box titled "ReplaceResourceText" and
// gives the empty text.
QString ReplaceResourceText(const QString& line);

// The stylesheet at path, line by line: markers replaced, then the first replacement pair whose
// search text occurs in the line applied to the whole line (the date pair, the date pair in its
// comment form, the pair of the second file); lines joined by CR LF. An empty search text is never
// applied. Empty lines at the start are dropped. A stylesheet or replacement file that cannot be
// read throws (53 file not found, 76 path not found, 70 permission denied).
QString PrepareStylesheet(const QString& path);
// The same with the replacement files given by path, for the language identifier given.
QString PrepareStylesheet(const QString& path, const QString& replacementFileA,
                          const QString& replacementFileB, const QString& languageId);
// The same from the contents of the three files.
QString PrepareStylesheetText(const QByteArray& stylesheet, const QByteArray& replacementFileA,
                              const QByteArray& replacementFileB, const QString& languageId);

// The project document transformed with the stylesheet document: the page as one text. The
// stylesheet may call the page's own functions of namespace "urn:kestavo:print": text(object,
// number) gives a language text of the selected language, date(text) a date of the form
// YYYY-MM-DD in the program's short date form (other text as it stands), number(text, pattern) a
// number in a pattern of the pages and value(text) a device database value as the pages show it,
// both with the program's decimal sign, lines(text) the lines of a text (split at LF, CRs
// dropped) as a node-set of `line` elements, saved() whether the project was saved or opened and
// changed() whether it has changed since (heading.changedSince). The page declares the encoding it is written in,
// UTF-16 (an HTML page in its meta charset), whatever encoding the stylesheet's output names.
// The transformation may not write files, create folders or reach the network; a refused access
// or any other failure of the stylesheet throws error 5 with the processor's reason.
// What a page tells beside the time its project was saved, and how it reports a failure.
struct PageHeading {
    // A page of the print or its preview: its boxes speak of the print and name none of its files.
    bool print = false;
    // The project on the page has changed since its file was saved (page function changed()).
    bool changedSince = false;
};

QString TransformToPage(const XmlDocument& project, const XmlDocument& stylesheet, const PageHeading& heading = {});

// Readies the transformation machinery (the XSLT processor's one-time set-up) with a transformation
// of a tiny document, for a moment when nobody waits, so the first print page does not wait for it.
// Runs once; later calls do nothing; a failure is only logged.
void PreparePrintPage();

// Makes the print page of a project file and writes it to PrintPageName(file). True when the page
// was written. An empty name does nothing and gives false; every other failure has been shown
// to the user in a box, and a page written earlier under that name stays as it was.
bool Create_HTMLPage(const QString& file, const PageHeading& heading = {});

} // namespace project
