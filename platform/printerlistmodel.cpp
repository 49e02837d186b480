/*
 * The printer box's model keeps the server's printers, a name-to-row table and one cached fitted
 * line per row, with the PDF file as one extra row after them. take() resets all of this only when
 * the printers, the PDF file's name, the metrics or the fitted width change. data() makes each
 * row's elided line on first display and keeps it in m_shown. Tool tips are built anew on each
 * request at the width take() last stored.
 */
#include "platform/printerlistmodel.h"

#include "platform/outsidetext.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolTip>

#include <algorithm>

// m_metrics measures with the default font until take() gives it the dialog's metrics.
PrinterListModel::PrinterListModel(QObject* parent) : QAbstractListModel(parent), m_metrics(QFont())
{
}

PrinterListModel& PrinterListModel::shared()
{
    // The application's child: it goes with the application, before the fonts it measured with.
    static PrinterListModel* model = new PrinterListModel(QCoreApplication::instance());
    return *model;
}

QString PrinterListModel::wholeLine(const printsystem::Printer& p)
{
    // Example: info "Laser", name "lp1" and location "Hall" give "Laser (lp1), Hall". An empty
    // info, or one equal to the name, gives "lp1, Hall".
    QString shown = p.info.isEmpty() || p.info == p.name ? p.name : p.info + QStringLiteral(" (") + p.name + QLatin1Char(')');
    if (!p.location.isEmpty())
        shown += QStringLiteral(", ") + p.location;
    return outsidetext::line(outsidetext::boundedLine(shown));
}

QString PrinterListModel::tipOf(const QString& line, const QFont& font, int width)
{
    QTextLayout layout(line, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine next = layout.createLine(); next.isValid(); next = layout.createLine()) {
        // A width of zero or less still gives each line one pixel, so the layout keeps breaking
        // instead of laying out lines with no width.
        next.setLineWidth(std::max(1, width));
        lines << line.mid(next.textStart(), next.textLength());
    }
    layout.endLayout();
    const QString tip = lines.join(QLatin1Char('\n'));
    // Qt shows a tip that looks like markup as markup: such a tip is given as markup that shows it
    // literally.
    return Qt::mightBeRichText(tip) ? Qt::convertFromPlainText(tip, Qt::WhiteSpaceNormal) : tip;
}

void PrinterListModel::take(const printsystem::Known& known, const QString& pdfFile, const QFontMetrics& metrics, int fitted,
                            int tipWidth)
{
    // Tips are made as they are shown: a new width needs no new entries.
    m_tipWidth = tipWidth;
    static const std::vector<printsystem::Printer> none;
    // Any answer other than Printers lists no printers; the static empty vector keeps the
    // reference valid.
    const std::vector<printsystem::Printer>& printers = known.answer == printsystem::Answer::Printers ? known.printers : none;
    if (printers == m_printers && pdfFile == m_pdfFile && metrics == m_metrics && fitted == m_fitted)
        return;
    beginResetModel();
    m_printers = printers;
    m_pdfFile = pdfFile;
    m_metrics = metrics;
    m_fitted = fitted;
    m_rows.clear();
    m_rows.reserve(qsizetype(m_printers.size()));
    // Rows are inserted from last to first, so with a duplicate name the first row wins: names a,
    // b, a map a to row 0.
    for (int row = int(m_printers.size()) - 1; row >= 0; --row)
        m_rows.insert(m_printers[std::size_t(row)].name, row);
    m_shown.assign(m_printers.size(), QString());
    m_linesMade = 0;
    endResetModel();
}

int PrinterListModel::rowOf(const QString& name) const
{
    if (name.isEmpty())
        return pdfRow();
    return m_rows.value(name, -1);
}

int PrinterListModel::rowCount(const QModelIndex& parent) const
{
    // One row more than the printers, for the PDF file.
    return parent.isValid() ? 0 : int(m_printers.size()) + 1;
}

QVariant PrinterListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() > pdfRow())
        return QVariant();
    if (index.row() == pdfRow()) {
        if (role == Qt::DisplayRole)
            return m_pdfFile;
        return role == kNameRole ? QVariant(QString()) : QVariant();
    }
    const auto row = std::size_t(index.row());
    const printsystem::Printer& p = m_printers[row];
    switch (role) {
    case Qt::DisplayRole:
        // A line that elides to an empty string is made again each time it is asked for.
        if (m_shown[row].isEmpty()) {
            m_shown[row] = m_metrics.elidedText(wholeLine(p), Qt::ElideMiddle, m_fitted);
            ++m_linesMade;
        }
        return m_shown[row];
    case Qt::ToolTipRole:
        return tipOf(wholeLine(p), QToolTip::font(), m_tipWidth);
    case kNameRole:
        return p.name;
    default:
        return QVariant();
    }
}
