#pragma once

// The entries of the print dialog's printer box: the printers of the print server's last answer,
// then the PDF file. One model serves every print dialog of the run and is filled once per answer,
// however often a dialog opens (a list of 50,000 printers took seconds to fill at each opening).
// A printer's line is its description, name and location, from the server and so shown as outside
// text: bounded, then fitted to the box's width in one pass (elided in its middle) when it is first
// shown; its whole line is the entry's tool tip, broken into lines that fit the screen.

#include "platform/printsystem.h"

#include <QAbstractListModel>
#include <QFontMetrics>
#include <QHash>
#include <QString>

#include <vector>

class PrinterListModel : public QAbstractListModel {
public:
    // The printer's name in an entry's data (Qt::UserRole): empty for the PDF file.
    static constexpr int kNameRole = Qt::UserRole;

    // The model every print dialog shows.
    static PrinterListModel& shared();

    // The entries for what is known now: the printers where the server answered with them, and
    // the PDF file (named `pdfFile`) last. Filled anew only where they differ from those held;
    // lines are fitted to `fitted` pixels of `metrics`, a tool tip's lines to `tipWidth` pixels
    // of the tool tips' font.
    void take(const printsystem::Known& known, const QString& pdfFile, const QFontMetrics& metrics, int fitted, int tipWidth);

    // The row of the printer named `name`; -1 where none is listed (empty: the PDF file's row).
    int rowOf(const QString& name) const;
    int pdfRow() const { return int(m_printers.size()); }

    // How many entries' lines were made since the entries were filled: each is made, and
    // measured, once, when it is first shown.
    int linesMade() const { return m_linesMade; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // A printer's whole line as the list shows it (bounded, outside text on one line).
    static QString wholeLine(const printsystem::Printer& p);
    // The tool tip that shows `line` whole: broken, in one pass, into lines no wider than `width`
    // pixels of `font` (at spaces where it has them, else between any two characters), and shown
    // as plain text.
    static QString tipOf(const QString& line, const QFont& font, int width);

private:
    explicit PrinterListModel(QObject* parent);

    std::vector<printsystem::Printer> m_printers;
    QHash<QString, int> m_rows;
    QString m_pdfFile;
    QFontMetrics m_metrics;
    int m_fitted = 0;
    int m_tipWidth = 0;
    mutable std::vector<QString> m_shown;  // the fitted lines made so far (empty: not yet)
    mutable int m_linesMade = 0;
};
