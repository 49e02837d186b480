// The trend page's trend file beside a project file: saved with the recording's unit, read back
// as the recording of the unit it names (a file without one as the project's breaker's).

#include "breaker_data/cdatalayer.h"
#include "main_control/controltexts.h"
#include "main_control/main_controllog.h"
#include "main_control/trendpage.h"
#include "main_control/trendrules.h"
#include "platform/messageservice.h"
#include "platform/readablefile.h"
#include "platform/safefile.h"
#include "platform/savefailure.h"
#include "platform/vb.h"
#include "trend_chart/trendchart.h"
#include "trend_chart/trendfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <bit>
#include <cerrno>
#include <new>

namespace {

constexpr int kFileCurveCount = trendchart::kFileCurves;
constexpr int kTextTrendFileUnread = 10340;
constexpr int kTextFirstTrendFileCause = 10341;  // ... 10353: one per cause of a trend file's refusal
constexpr int kTextTrendFileTooLarge = 10724;    // a trend file not saved: larger than the program reads
constexpr int kTextTrendFileIsProject = 10725;   // a trend file not saved: it is the project file
constexpr int kTextNoMemoryForTrends = 10726;    // the cause: not enough memory for the points
constexpr int kTextBadUnitColumn = 11020;  // the cause: a field of the unit column holds what no breaker has
constexpr int kTextFirstUnitField = 11021;  // ... 11026: the names of the unit column's fields
constexpr int kTextNoCurve = 11027;         // a unit column's curves flag none
constexpr int kTextValueRange = 11028;      // the cause: a value no breaker carries
constexpr int kTextRunStep = 11150;         // the cause: a time run puts its points at one time
constexpr int kTextTimesDiffer = 11151;     // the cause: a value column's times are not its time column's
constexpr int kTextCurveTwice = 11400;      // the cause: a second value column of one curve
constexpr int kTextUnitTwice = 11401;       // the cause: a second unit column
constexpr int kTextSourceTwice = 11402;     // the cause: a second source column
constexpr int kTextSourceNotFirst = 11403;  // the cause: a source column after another column
constexpr int kTextUnitAfterCurves = 11404; // the cause: a unit column after a time or value column

} // namespace

// ---------------------------------------------------------------------------------------------
// Trend files

void TrendPage::SaveTrend(const QString& name)
{
    m_ctx.guarded(QStringLiteral("SaveTrend"), [&] {
        const QString fileName = trendrules::trendFileName(name);
        ITextLookup* texts = controltexts::Get_ResTextObject();
        // Every refusal names the file and the cause, as a project save does.
        const auto refuse = [&](const QString& text) {
            MsgBox(text, vb::vbCritical, savefailure::Title(texts, savefailure::Action::TrendFile));
        };
        // Never over the project file, also not through a link.
        const QFileInfo trendInfo(fileName);
        const QFileInfo projectInfo(name);
        if (trendInfo.exists() && projectInfo.exists() && trendInfo.canonicalFilePath() == projectInfo.canonicalFilePath()) {
            qCWarning(lcMainControl) << "trend file" << fileName << "is the project file; not written";
            refuse(controltexts::GetText(kTextTrendFileIsProject).arg(QDir::toNativeSeparators(fileName)));
            return;
        }
        // A file the program would refuse to read is not written (curves loaded from a file near
        // that size and saved in another layout); the one saved before stays.
        const trendchart::RecordingLayout layout = savedLayout();
        if (const qint64 bytes = trendchart::recordingBytes(*m_recording, layout); bytes > trendchart::kMaxFileBytes) {
            qCWarning(lcMainControl) << "trend file" << fileName << "of" << bytes << "bytes not written";
            refuse(controltexts::GetText(kTextTrendFileTooLarge)
                       .arg(QDir::toNativeSeparators(fileName), readablefile::limitText(trendchart::kMaxFileBytes)));
            return;
        }
        // Written beside it and renamed at the end: a failure keeps the former trend file.
        SafeFile file(fileName);
        const auto failed = [&] {
            const int error = file.systemError() != 0 ? file.systemError() : EIO;
            qCWarning(lcMainControl) << "trend file" << fileName << "not written: errno" << error;
            file.cancel();
            refuse(savefailure::MessageText(texts, fileName, error));
        };
        if (!file.open())
            return failed();
        // The recording with what drawing it again needs (its unit, In, Ir, curves, mode and
        // interval), the curves shown, and the breaker it was made on where that is another's.
        try {
            trendchart::writeRecording(file, *m_recording, layout);
        } catch (const vb::VbError& e) {
            // The device refused a write (error 57); the file keeps the system's cause.
            qCWarning(lcMainControl) << "writing the trend file" << fileName << "failed:" << e.description();
            return failed();
        }
        if (!file.commit())
            return failed();
    });
}

namespace {

// The value of the unit column's field at fault: the Ir factor as the number it is, the curves as
// the names of those it flags ("none" without any), every other field as its whole number.
QString unitFieldValue(const trendchart::TrendFileError& e)
{
    using trendchart::TrendFileError;
    if (e.first() == TrendFileError::IrField)
        return QString::number(double(std::bit_cast<float>(uint32_t(e.second()))), 'g', 9);
    if (e.first() == TrendFileError::CurvesField) {
        QStringList names;
        for (int c = 0; c < 8; ++c)
            if ((e.second() >> c) & 1)
                names << (c < kFileCurveCount ? Trend::CurveName(c) : QString::number(c + 1));
        return names.isEmpty() ? controltexts::GetText(kTextNoCurve) : names.join(QStringLiteral(", "));
    }
    return QString::number(e.second());
}

// What is wrong with a trend file, in the user's words.
QString trendFileCause(const trendchart::TrendFileError& e)
{
    using Cause = trendchart::TrendFileError::Cause;
    const QString text = e.cause() == Cause::UnitField || e.cause() == Cause::ValueRange || e.cause() > Cause::ValueRange
        ? QString()
        : controltexts::GetText(kTextFirstTrendFileCause + int(e.cause()));
    const QString column = QString::number(e.column());
    switch (e.cause()) {
    case Cause::ReadFailed:
        return text.arg(e.description());
    case Cause::UnitField:
        return controltexts::GetText(kTextBadUnitColumn)
            .arg(column, controltexts::GetText(kTextFirstUnitField + int(e.first()) - 1), unitFieldValue(e));
    case Cause::ValueRange:
        return controltexts::GetText(kTextValueRange)
            .arg(column, QString::number(e.first()), QString::number(double(std::bit_cast<float>(uint32_t(e.second()))), 'g', 9));
    case Cause::RunStep:
        return controltexts::GetText(kTextRunStep).arg(column, QString::number(e.first()));
    case Cause::TimesDiffer:
        return controltexts::GetText(kTextTimesDiffer).arg(column, QString::number(e.first()), QString::number(e.second()));
    case Cause::CurveTwice:
        return controltexts::GetText(kTextCurveTwice).arg(column, Trend::CurveName(int(e.first())));
    case Cause::UnitTwice:
        return controltexts::GetText(kTextUnitTwice).arg(column, QString::number(e.first()));
    case Cause::SourceTwice:
        return controltexts::GetText(kTextSourceTwice).arg(column, QString::number(e.first()));
    case Cause::SourceNotFirst:
        return controltexts::GetText(kTextSourceNotFirst).arg(column);
    case Cause::UnitAfterCurves:
        return controltexts::GetText(kTextUnitAfterCurves).arg(column, QString::number(e.first()));
    case Cause::EndsInside:
    case Cause::NoColumn:
    case Cause::SourceTypeNotText:
        return text.arg(column);
    case Cause::PointsInRuns:
    case Cause::RunsTooFew:
        return text.arg(column, QString::number(e.first()), QString::number(e.second()));
    default:
        return text.arg(column, QString::number(e.first()));
    }
}

} // namespace

void TrendPage::LoadTrend(const QString& name)
{
    m_ctx.guarded(QStringLiteral("LoadTrend"), [&] {
        QFile file;
        QString path;
        if (!openTrendFile(file, name, path) || !readTrendFile(file, path))
            return;
        if (!m_recording->hasPoints())
            return;
        fitLoadedRecording();
        Set_TrendButtons(0);
        // The interval and scale mode in force become the stored defaults.
        SaveTrendSettings(true);
        SaveTrendSettings(false);
    });
}

bool TrendPage::openTrendFile(QFile& file, const QString& name, QString& path)
{
    // A project without a trend file has no trends; anything else in its place that cannot be
    // read (a pipe would wait for a writer for ever) is said.
    // The file is opened through its descriptor, so it does not know its name: the path is kept.
    // A file far larger than any recording makes is refused before anything of it is read.
    path = trendrules::firstTrendFileName(name);
    FileReadError refusal;
    refusal.cause = FileReadError::Cause::NotFound;
    if (!path.isEmpty())
        refusal = readablefile::open(file, path, trendchart::kMaxFileBytes);
    if (refusal.cause == FileReadError::Cause::NotFound) {
        path = trendrules::trendFileName(name);
        refusal = readablefile::open(file, path, trendchart::kMaxFileBytes);
    }
    if (refusal.cause == FileReadError::Cause::NotFound)
        return false;
    if (refusal) {
        qCWarning(lcMainControl) << "trend file" << path << "not read:" << int(refusal.cause);
        MsgBox(refusal.text(controltexts::Get_ResTextObject()), vb::vbCritical, ProgramTitle());
        return false;
    }
    return true;
}

bool TrendPage::readTrendFile(QFile& file, const QString& path)
{
    // Of a file written before recordings carried their unit: the curves shown, and another
    // breaker's whole.
    const uint8_t oldCurves = shownCurves();
    trendchart::ReadRecording read;
    const auto refused = [&](const QString& cause) {
        MsgBox(controltexts::GetText(kTextTrendFileUnread).arg(QDir::toNativeSeparators(path), cause), vb::vbCritical,
               ProgramTitle());
        return false;
    };
    try {
        read = trendchart::readRecording(file, *m_recording, oldCurves);
    } catch (const trendchart::TrendFileError& e) {
        qCWarning(lcMainControl) << "trend file" << path << "not read:" << e.description();
        return refused(trendFileCause(e));
    } catch (const std::bad_alloc&) {
        qCWarning(lcMainControl) << "trend file" << path << "not read: out of memory";
        return refused(controltexts::GetText(kTextNoMemoryForTrends));
    }
    file.close();
    // A file written before recordings carried their unit holds the project's breaker's.
    trendchart::RecordedUnit unit = m_recorder.presentUnit(m_bRelativeTrendValues, m_iSamplingRate);
    if (read.source)
        unit.source = read.source;
    if (read.setup)
        unit.setup = *read.setup;
    else
        unit.setup.curves = read.held | trendchart::kPhaseCurves;
    m_recording->setUnit(unit);
    // Curves, scale, lines and axis titles of the recording: the curves the file holds shown.
    Set_TrendCurves(true);
    showCurves(read.held);
    Set_TrendLanguage();
    refreshHeading();
    return true;
}

void TrendPage::fitLoadedRecording()
{
    // The window and the value range of the phase currents (a curve of gaps only has none).
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    bool any = false;
    for (int c : {0, 1, 2}) {
        double a1 = 0, a2 = 0, b1 = 0, b2 = 0;
        if (!m_Trend1->CurveExtents(c, a1, a2, b1, b2))
            continue;
        x1 = any ? std::min(x1, a1) : a1;
        x2 = any ? std::max(x2, a2) : a2;
        y1 = any ? std::min(y1, b1) : b1;
        y2 = any ? std::max(y2, b2) : b2;
        any = true;
    }
    if (!any)
        return;
    m_Trend1->setLockUpdate(true);
    const auto unlock = qScopeGuard([&] { m_Trend1->setLockUpdate(false); });
    m_Trend1->setWindowStart(x1);
    m_Trend1->setWindowEnd(x2);
    // With a margin, so that no curve lies on a frame line (a constant one would vanish).
    int axis = m_Trend1->CurveAxis(0);
    m_Trend1->setAxisVisibleMin(axis, y1 - Trend::ValueMargin(y1, y2));
    m_Trend1->setAxisVisibleMax(axis, y2 + Trend::ValueMargin(y1, y2));
    if (m_ctx.dataLayer() && m_ctx.dataLayer()->AktParamVal().Asym && m_Trend1->CurveExtents(2, x1, x2, y1, y2)) {
        axis = m_Trend1->CurveAxis(2);
        m_Trend1->setAxisVisibleMax(axis, y2 + Trend::ValueMargin(y1, y2));
    }
}
