// The trend page: five currents sampled every 500 ms into their collectors, one averaged point
// per curve every sampling interval, relative (percent) or absolute (A) scales, the settings of
// scale mode and interval, and the trend file beside a project file. The control's public
// routines of the page hand over to it.

#include "breaker_data/cdatalayer.h"
#include "interfaces/breakersetting.h"
#include "interfaces/devicelookup.h"
#include "interfaces/resourcetext.h"
#include "main_control/controltexts.h"
#include "main_control/main_controllog.h"
#include "main_control/pageframes.h"
#include "main_control/trendpage.h"
#include "main_control/trendprintout.h"
#include "main_control/trendrules.h"
#include "platform/clock.h"
#include "platform/messageservice.h"
#include "platform/outsidetext.h"
#include "platform/readablefile.h"
#include "platform/regfunctions.h"
#include "platform/registry.h"
#include "platform/safefile.h"
#include "platform/savefailure.h"
#include "platform/twips.h"
#include "platform/twipsrect.h"
#include "platform/vb.h"
#include "trend_chart/trendchart.h"
#include "trend_chart/trendfile.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QTimer>
#include <cerrno>
#include <new>

namespace {

constexpr int kCurves = 5;
constexpr int kSampleIntervalMs = 500;
const QString kBoxTitle = QStringLiteral("Kyr-Uvo-Soft");

// Texts of the page.
constexpr int kTextClearQuestion = 643;   // the recorded trends will be deleted
constexpr int kTextStartQuestion = 645;   // ... start a new recording?
constexpr int kTextToAbsolute = 646;
constexpr int kTextToRelative = 647;
constexpr int kTextBadInterval = 619;
constexpr int kTextTimeAxis = 640;
constexpr int kTextValueScaleTip = 9900;  // how the value scales are moved and zoomed
constexpr int kTextTrendFileUnread = 10340;
constexpr int kTextFirstTrendFileCause = 10341;  // ... 10353: one per cause of a trend file's refusal
constexpr int kTextRecordingFull = 10723;        // a recording stopped at the largest trend file it may make
constexpr int kTextTrendFileTooLarge = 10724;    // a trend file not saved: larger than the program reads
constexpr int kTextTrendFileIsProject = 10725;   // a trend file not saved: it is the project file
constexpr int kTextNoMemoryForTrends = 10726;    // the cause: not enough memory for the points
constexpr int kTextRecordedOn = 10790;           // the heading of another breaker's recording
// The most one point of every curve can add to the trend file: a time run in the time column and
// a time run and a value in the value column of each of the five curves.
constexpr qint64 kMaxBytesPerPoint = kCurves * (20 + 20 + 4);
constexpr std::array<int, 3> kAxisTitlesAbs{613, 614, 615};
constexpr std::array<int, 3> kAxisTitlesRel{616, 617, 618};

QString settingsKey()
{
    return controltexts::GetResText2(QStringLiteral("Filename"), 8);
}

bool hasTexts()
{
    return controltexts::Get_ResTextObject() != nullptr;
}

double timeValue(const QDateTime& t)
{
    const QDate d = t.date();
    const QTime tm = t.time();
    return Trend::TimeValue(d.year(), d.month(), d.day(), tm.hour(), tm.minute(), tm.second(), 0);
}

// The type label at the head of the page, as the other pages have it; a longer text reaches
// further left, never over the page's title.
const QRect kTypeLabelRect = twips::rect(2500, 0, 4700, 255);
constexpr int kTypeLabelLeftmostTwips = 900;

// The legend (I1 I2 I3, IN, Idn) stands in the chart's free line above its chart area, from the
// area's left end, in the chart's text size.
constexpr int kTrendLegendGap = 4;  // pixels between two labels

} // namespace

TrendPage::TrendPage(PageContext& ctx)
    : m_ctx(ctx), m_maxRecordingBytes(trendchart::kMaxRecordingBytes),
      m_printout(std::make_unique<TrendPrintout>(ctx, [this]() -> Trend& { return chart(); },
                                               [this] { return otherBreakersRecording(); }))
{
}

void TrendPage::breakerIdentified(const DeviceDataType& device, const ParamDescriptors&)
{
    if (device.iGeraetetyp != Geraetetype_undef)
        Set_TrendCurves(true);
}

void TrendPage::languageChanged()
{
    if (m_ctx.device() == pages::DeviceBreaker)
        Set_TrendLanguage();
    refreshHeading();
}

TrendPage::~TrendPage() = default;

void TrendPage::PrintTrends()
{
    m_printout->PrintTrends();
}

// ---------------------------------------------------------------------------------------------
// Building

void TrendPage::buildTrendPage()
{
    QWidget* page = m_ctx.frame(kFrameTrends);
    m_Trend1 = new Trend(page);
    m_Trend1->setObjectName(QStringLiteral("Trend1"));
    m_Trend1->setGeometry(twips::rect(120, 480, 7080, 4335));

    const std::array<QString, 3> legendText{QStringLiteral("I1  I2  I3"), QStringLiteral("IN"), QString()};
    for (int i = 0; i < 3; ++i) {
        auto* l = new QLabel(legendText[i], m_Trend1);
        l->setTextFormat(Qt::PlainText);
        l->setObjectName(QStringLiteral("lblLegendeTrends1_%1").arg(i));
        // The ruler follows the mouse over the chart, the legend included.
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_lblLegendeTrends1[i] = l;
    }
    controltexts::bindTexts(m_lblLegendeTrends1[2], 183, 0);

    // The type label at the head of the page, where the other breaker pages have theirs; hidden
    // until a breaker or a recording is named.
    m_lblKyrTyp = new QLabel(page);
    m_lblKyrTyp->setTextFormat(Qt::PlainText);
    m_lblKyrTyp->setObjectName(QStringLiteral("lblKyrTyp_8"));
    m_lblKyrTyp->setGeometry(kTypeLabelRect);
    m_lblKyrTyp->setVisible(false);

    m_frScaleSettings = new QGroupBox(page);
    m_frScaleSettings->setObjectName(QStringLiteral("frScaleSettings"));
    m_frScaleSettings->setGeometry(twips::rect(240, 5040, 3375, 1245));
    controltexts::bindTexts(m_frScaleSettings, 604, 626);
    for (int i = 0; i < 2; ++i) {
        auto* o = new QRadioButton(m_frScaleSettings);
        o->setObjectName(QStringLiteral("optScaleValue_%1").arg(i));
        o->setGeometry(twips::rect(360, i == 0 ? 360 : 720, 2535, 255));
        controltexts::bindTexts(o, i == 0 ? 605 : 606, 0);
        connect(o, &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                optScaleValue_Click(i);
        });
        m_optScaleValue[i] = o;
    }

    m_frTrendSettings = new QGroupBox(page);
    m_frTrendSettings->setObjectName(QStringLiteral("frTrendSettings"));
    m_frTrendSettings->setGeometry(twips::rect(3825, 5040, 3285, 1245));
    controltexts::bindTexts(m_frTrendSettings, 607, 625);
    auto* rateLabel = new QLabel(m_frTrendSettings);
    rateLabel->setTextFormat(Qt::PlainText);
    rateLabel->setObjectName(QStringLiteral("lblSamplingRate"));
    rateLabel->setGeometry(twips::rect(255, 420, 1440, 255));
    controltexts::bindTexts(rateLabel, 608, 0);
    m_cmbSamplingRate = new QComboBox(m_frTrendSettings);
    m_cmbSamplingRate->setObjectName(QStringLiteral("cmbSamplingRate"));
    m_cmbSamplingRate->setEditable(true);
    m_cmbSamplingRate->setInsertPolicy(QComboBox::NoInsert);
    m_cmbSamplingRate->setGeometry(twips::rect(1740, 390, 855, 315));
    connect(m_cmbSamplingRate, &QComboBox::editTextChanged, this, [this] { cmbSamplingRate_Change(); });
    connect(m_cmbSamplingRate, &QComboBox::activated, this, [this] { cmbSamplingRate_Change(); });
    auto* second = new QLabel(QStringLiteral("sec"), m_frTrendSettings);
    second->setTextFormat(Qt::PlainText);
    second->setObjectName(QStringLiteral("lblSecond"));
    second->setGeometry(twips::rect(2685, 420, 500, 255));

    auto button = [&](QPushButton*& b, const char* name, int x, int y, int caption, int tip, void (TrendPage::*handler)()) {
        b = new QPushButton(page);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(twips::rect(x, y, 1900, 375));
        b->setEnabled(false);
        controltexts::bindTexts(b, caption, tip);
        connect(b, &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
    };
    button(m_btnSet, "btnSet", 240, 6600, 609, 621, &TrendPage::btnSet_Click);
    button(m_btnActivate, "btnActivate", 240, 7200, 610, 622, &TrendPage::btnActivate_Click);
    button(m_btnStop, "btnStop", 2280, 7200, 611, 623, &TrendPage::btnStop_Click);
    button(m_btnPrintTrends, "btnPrintTrends", 5160, 7200, 612, 624, &TrendPage::PrintTrends);

    // The timers are the control's children, as its other widgets are.
    m_TimerAddCurrent = new QTimer(m_ctx.controlWidget());
    m_TimerAddCurrent->setObjectName(QStringLiteral("TimerAddCurrent"));
    m_TimerAddCurrent->setInterval(kSampleIntervalMs);
    connect(m_TimerAddCurrent, &QTimer::timeout, this, [this] { TimerAddCurrent_Timer(); });
    m_TimerSamplingRate = new QTimer(m_ctx.controlWidget());
    m_TimerSamplingRate->setObjectName(QStringLiteral("TimerSamplingRate"));
    connect(m_TimerSamplingRate, &QTimer::timeout, this, [this] { TimerSamplingRate_Timer(); });

    const std::array<QString, kCurves> names{QStringLiteral("I1"), QStringLiteral("I2"), QStringLiteral("I3"),
                                             QStringLiteral("IN"), QStringLiteral("Ig")};
    for (int c = 0; c < kCurves; ++c)
        m_colTrend[c].setName(names[c]);
}

// ---------------------------------------------------------------------------------------------
// Set-up and settings

void TrendPage::InitPageTrends(bool bFirst)
{
    m_ctx.trace(QStringLiteral("InitPageTrends()-Methode"));
    m_ctx.guarded(QStringLiteral("InitPageTrends"), [&] {
        // The shown window starts now and spans one minute; before the first recording too, so
        // the time axis reads today's date.
        auto windowFromNow = [this] {
            const QDateTime now = Clock::instance().now();
            m_Trend1->setWindowStart(timeValue(now));
            m_Trend1->setWindowEnd(timeValue(now.addSecs(60)));
        };
        if (bFirst) {
            {
                // Filling the list must not count as the user's change.
                const QScopedValueRollback<bool> updating(m_bTrendUpdating, true);
                m_cmbSamplingRate->clear();
                m_cmbSamplingRate->addItems({QStringLiteral("1"), QStringLiteral("5"), QStringLiteral("15"),
                                             QStringLiteral("30"), QStringLiteral("60"), QStringLiteral("300"),
                                             QStringLiteral("900"), QStringLiteral("1800"), QStringLiteral("3600")});
                m_cmbSamplingRate->setCurrentIndex(0);
            }
            m_Trend1->setAutoScaleVisibility(true);
            m_Trend1->setIdenticalXData(true);
            m_Trend1->setTimeAxisAsDate(true);
            Set_TrendButtons(0);
            const QString mode = hasTexts() ? ReadRegValue(HKEY_CURRENT_USER_IDX, settingsKey(), QStringLiteral("TrendValues"))
                                            : QString();
            setbRelativeTrendValues(mode != QLatin1String("ABS"));
            setiSamplingRate(1);
            if (hasTexts()) {
                const QString rate = ReadRegValue(HKEY_CURRENT_USER_IDX, settingsKey(), QStringLiteral("SamplingRate"));
                if (!rate.isEmpty())
                    setiSamplingRate(rate);
            }
            windowFromNow();
            return;
        }
        ClearTrends();
        windowFromNow();
    });
}

void TrendPage::setbRelativeTrendValues(bool v)
{
    m_bRelativeTrendValues = v;
    ClearTrends();
    ChangeTrendScale();
    Set_TrendLanguage();
    // The option buttons follow without counting as the user's choice.
    const QScopedValueRollback<bool> updating(m_bTrendUpdating, true);
    m_optScaleValue[v ? 1 : 0]->setChecked(true);
}

void TrendPage::setiSamplingRate(const QVariant& v)
{
    const QString text = v.toString();
    double value = 0;
    // A number beyond the double range counts as the nearest end of the range.
    if (!vb::tryVal(text, &value))
        value = text.trimmed().startsWith(QLatin1Char('-')) ? trendrules::kMinSamplingRate : trendrules::kMaxSamplingRate;
    m_iSamplingRate = trendrules::clampedSamplingRate(value);
    // The list shows the value as given while it is within range, else the value kept.
    const bool inRange = value >= trendrules::kMinSamplingRate && value <= trendrules::kMaxSamplingRate;
    const QScopedValueRollback<bool> updating(m_bTrendUpdating, true);
    m_cmbSamplingRate->setEditText(inRange ? QString::number(value, 'g', 15) : QString::number(m_iSamplingRate));
}

void TrendPage::SaveTrendSettings(bool bSamplingRate)
{
    if (!hasTexts())
        throw vb::VbError::standard(vb::ErrObjectVariableNotSet);
    if (bSamplingRate)
        WriteRegString(HKEY_CURRENT_USER_IDX, settingsKey(), QStringLiteral("SamplingRate"), QString::number(m_iSamplingRate));
    else
        WriteRegString(HKEY_CURRENT_USER_IDX, settingsKey(), QStringLiteral("TrendValues"),
                       m_bRelativeTrendValues ? QStringLiteral("REL") : QStringLiteral("ABS"));
}

void TrendPage::optScaleValue_Click(int index)
{
    m_bRelativeChoice = index == 1;
    if (!m_bTrendUpdating)
        m_btnSet->setEnabled(true);
}

void TrendPage::cmbSamplingRate_Change()
{
    if (!m_bTrendUpdating)
        m_btnSet->setEnabled(true);
}

void TrendPage::btnSet_Click()
{
    m_ctx.guarded(QStringLiteral("btnSet_Click"), [&] {
        if (m_bRelativeChoice != m_bRelativeTrendValues) {
            bool ok = true;
            if (m_Trend1->PointCount(0) > 0) {
                const int question = m_bRelativeChoice ? kTextToRelative : kTextToAbsolute;
                ok = MsgBox(controltexts::GetText(kTextClearQuestion) + QStringLiteral("\r\n") + controltexts::GetText(question),
                            vb::vbOKCancel, kBoxTitle) == vb::vbOK;
            }
            if (ok) {
                setbRelativeTrendValues(m_bRelativeChoice);
                SaveTrendSettings(false);
            } else {
                // Back to the mode in force; this is no choice of the user's.
                const QScopedValueRollback<bool> updating(m_bTrendUpdating, true);
                m_optScaleValue[m_bRelativeTrendValues ? 1 : 0]->setChecked(true);
            }
        }
        // The interval in full width: a number far out of range is as wrong as one just outside.
        double value = 0;
        const bool number = vb::tryVal(m_cmbSamplingRate->currentText(), &value);
        const double r = vb::roundHalfEven(value);
        if (!number || !(r >= trendrules::kMinSamplingRate && r <= trendrules::kMaxSamplingRate)) {
            MsgBox(controltexts::GetText(kTextBadInterval), vb::vbCritical, kBoxTitle);
            m_cmbSamplingRate->setFocus();
            return;
        }
        if (int(r) != m_iSamplingRate) {
            setiSamplingRate(r);
            SaveTrendSettings(true);
        }
        m_btnSet->setEnabled(false);
    });
}

// ---------------------------------------------------------------------------------------------
// Recording

int TrendPage::GetSamplingRate()
{
    int interval = 0;
    m_ctx.guarded(QStringLiteral("GetSamplingRate"), [&] {
        const trendrules::SamplingTimer t = trendrules::samplingTimer(m_iSamplingRate);
        m_iSampleTicks = t.ticks;
        interval = t.intervalMs;
    });
    return interval;
}

void TrendPage::btnActivate_Click()
{
    m_ctx.guarded(QStringLiteral("btnActivate_Click"), [&] {
        if (m_Trend1->PointCount(0) > 0) {
            const int answer = MsgBox(controltexts::GetText(kTextClearQuestion) + QStringLiteral("\r\n") +
                                          controltexts::GetText(kTextStartQuestion),
                                      vb::vbOKCancel, kBoxTitle);
            if (answer != vb::vbOK)
                return;
        }
        InitPageTrends(false);
        // The recording is the present breaker's, timed from now on.
        m_recordingClock.start(Clock::instance());
        m_recordedOn = presentBreaker();
        refreshHeading();
        for (QWidget* w : {static_cast<QWidget*>(m_optScaleValue[0]), static_cast<QWidget*>(m_optScaleValue[1]),
                           static_cast<QWidget*>(m_cmbSamplingRate)})
            w->setEnabled(false);
        Set_TrendButtons(2);
        m_bTrendRunning = true;
        m_TimerAddCurrent->start();
        const int interval = GetSamplingRate();
        m_iSampleTick = 0;
        // An interval of 0 never fires (a zero-time timer would fire continuously).
        m_TimerSamplingRate->stop();
        if (interval > 0) {
            m_TimerSamplingRate->setInterval(interval);
            m_TimerSamplingRate->start();
        }
        // The first point at once, from the first sample.
        AddCurrentSamples();
        UpdateStromtrends();
        emit trendsDisplay(true);
    });
}

void TrendPage::layoutButtons()
{
    const int designWidth = twips::toPixels(1900);
    const int gap = twips::toPixels(2280) - twips::toPixels(240) - designWidth;
    for (QPushButton* b : {m_btnSet, m_btnActivate, m_btnStop, m_btnPrintTrends})
        if (b)
            b->resize(std::max(designWidth, b->sizeHint().width()), b->height());
    if (m_btnActivate && m_btnStop)
        m_btnStop->move(std::max(twips::toPixels(2280), m_btnActivate->geometry().right() + 1 + gap), m_btnStop->y());
}

void TrendPage::btnStop_Click()
{
    m_ctx.trace(QStringLiteral("btnStop_Click()-Methode"));
    Set_TrendButtons(3);
    m_TimerSamplingRate->stop();
    m_TimerAddCurrent->stop();
    m_bTrendRunning = false;
    emit trendsDisplay(false);
    for (QWidget* w : {static_cast<QWidget*>(m_optScaleValue[0]), static_cast<QWidget*>(m_optScaleValue[1]),
                       static_cast<QWidget*>(m_cmbSamplingRate)})
        w->setEnabled(true);
}

void TrendPage::Set_TrendButtons(int state)
{
    m_ctx.trace(QStringLiteral("Set_TrendButtons()-Methode"));
    switch (state) {
    case 0:
        m_btnActivate->setEnabled(false);
        m_btnStop->setEnabled(false);
        m_btnSet->setEnabled(false);
        m_btnPrintTrends->setEnabled(m_Trend1->PointCount(0) > 0);
        break;
    case 1:
        m_btnActivate->setEnabled(true);
        m_btnStop->setEnabled(false);
        m_btnPrintTrends->setEnabled(false);
        break;
    case 2:
        m_btnActivate->setEnabled(false);
        m_btnStop->setEnabled(true);
        m_btnSet->setEnabled(false);
        m_btnPrintTrends->setEnabled(true);
        break;
    case 3:
        m_btnActivate->setEnabled(true);
        m_btnStop->setEnabled(false);
        m_btnPrintTrends->setEnabled(true);
        break;
    default:
        break;
    }
}

void TrendPage::TimerAddCurrent_Timer()
{
    AddCurrentSamples();
}

void TrendPage::AddCurrentSamples()
{
    if (!m_ctx.dataLayer())
        return;
    if (!m_bSnapshotValid || !m_ctx.dataLayer()->AktDaten().DatenVorhanden)
        return;
    const LS_DataValType v = m_ctx.dataLayer()->AktDatenVal();
    const std::array<float, kCurves> samples =
        m_bRelativeTrendValues ? std::array<float, kCurves>{v.IEff1rel, v.IEff2rel, v.IEff3rel, v.IEff4rel, v.IdnEffrel}
                               : std::array<float, kCurves>{v.IEff1abs, v.IEff2abs, v.IEff3abs, v.IEff4abs, v.IdnEffabs};
    // Every collector gathers, shown or not; a hidden curve's collector keeps only its sum.
    for (int c = 0; c < kCurves; ++c)
        m_colTrend[c].AddNewVal(double(samples[c]));
}

void TrendPage::Update_StromSnapshot()
{
    m_ctx.trace(QStringLiteral("Update_StromSnapshot()-Methode"));
    if (m_ctx.dataLayer())
        m_bSnapshotValid = m_ctx.dataLayer()->AktDaten().DatenVorhanden;
}

void TrendPage::TimerSamplingRate_Timer()
{
    if (m_bWritingPoint)
        return;
    ++m_iSampleTick;
    if (m_iSampleTick >= m_iSampleTicks) {
        UpdateStromtrends();
        m_iSampleTick = 0;
    }
}

bool TrendPage::savedCurve(int c, bool otherBreakers) const
{
    // Another breaker's curves are kept whole, whatever the present breaker shows of them.
    return m_Trend1->CurveVisible(c) || (otherBreakers && m_Trend1->PointCount(c) > 0);
}

qint64 TrendPage::trendFileBytes() const
{
    const bool otherBreakers = otherBreakersRecording().has_value();
    qint64 bytes = otherBreakers ? trendchart::kMaxSourceColumnBytes : 0;
    if (m_Trend1->IdenticalXData())
        bytes += m_Trend1->ColumnBytes(0, false);
    for (int c = 0; c < kCurves; ++c) {
        if (!savedCurve(c, otherBreakers))
            continue;
        if (!m_Trend1->IdenticalXData())
            bytes += m_Trend1->ColumnBytes(c, false);
        bytes += m_Trend1->ColumnBytes(c, true);
    }
    return bytes;
}

void TrendPage::UpdateStromtrends()
{
    // An error box below runs a nested event loop in which the sampling timer keeps ticking;
    // those ticks must not write a second point meanwhile.
    const QScopedValueRollback<bool> writing(m_bWritingPoint, true);
    // A recording ends before its trend file could grow past what a trend file may be (days of
    // points every second); what it recorded stays.
    if (trendFileBytes() + kMaxBytesPerPoint > m_maxRecordingBytes) {
        qCWarning(lcMainControl) << "trend recording stopped: its trend file would pass" << m_maxRecordingBytes << "bytes";
        btnStop_Click();
        MsgBox(controltexts::GetText(kTextRecordingFull).arg(readablefile::limitText(m_maxRecordingBytes)),
               vb::vbInformation, ProgramTitle());
        return;
    }
    m_ctx.guarded(QStringLiteral("UpdateStromtrends"), [&] {
        m_Trend1->setNextTime(m_recordingClock.now(Clock::instance()));
        // A breaker identified after the start is the one the recording was made on.
        if (!m_recordedOn)
            m_recordedOn = presentBreaker();
        // A collector without samples leaves a gap.
        auto point = [&](int c) {
            const double average = m_colTrend[c].GetAverage();
            m_colTrend[c].ResetVals();
            if (average >= 0)
                m_Trend1->AddPoint(c, average);
        };
        for (int c = 0; c < 3; ++c)
            point(c);
        if (!m_ctx.dataLayer())
            return;
        const DeviceDataType device = m_ctx.dataLayer()->DeviceData();
        const bool four = m_ctx.kyrInfo().GetDevParam(device.strBaugruppe, QStringLiteral("Pole")) == QLatin1String("4");
        m_Trend1->setCurveVisible(3, four);
        if (four)
            point(3);
        const bool idn = m_ctx.isParamVisible(settingName(Setting::Idn)) && device.bMitIdnModul;
        m_Trend1->setCurveVisible(4, idn);
        if (idn)
            point(4);
    });
}

void TrendPage::ClearTrends()
{
    for (int c = 0; c < kCurves; ++c) {
        m_Trend1->ClearCurve(c);
        m_colTrend[c].ResetVals();
    }
    m_btnPrintTrends->setEnabled(false);
    m_recordedOn.reset();
    refreshHeading();
}

std::optional<trendchart::RecordingSource> TrendPage::presentBreaker() const
{
    if (!m_ctx.dataLayer())
        return std::nullopt;
    const DeviceDataType device = m_ctx.dataLayer()->DeviceData();
    if (device.strBaugruppe.isEmpty())
        return std::nullopt;
    return trendchart::RecordingSource{device.strBaugruppe, device.Seriennummer};
}

std::optional<trendchart::RecordingSource> TrendPage::otherBreakersRecording() const
{
    if (!m_recordedOn || !m_Trend1)
        return std::nullopt;
    bool points = false;
    for (int c = 0; c < kCurves && !points; ++c)
        points = m_Trend1->PointCount(c) > 0;
    if (!points || presentBreaker() == m_recordedOn)
        return std::nullopt;
    return m_recordedOn;
}

void TrendPage::showBreakerType(const QString& type, bool present)
{
    m_shownType = type;
    m_breakerShown = present;
    refreshHeading();
}

void TrendPage::refreshHeading()
{
    if (!m_lblKyrTyp)
        return;
    QString text;
    bool shown = m_breakerShown;
    if (const auto other = otherBreakersRecording()) {
        text = controltexts::GetText(kTextRecordedOn).arg(outsidetext::line(other->type), QString::number(other->serial));
        shown = true;
    } else if (m_breakerShown) {
        text = outsidetext::line(m_shownType);
    }
    if (shown && m_lblKyrTyp->text() != text) {
        m_lblKyrTyp->setText(text);
        const int width = std::max(kTypeLabelRect.width(), m_lblKyrTyp->fontMetrics().horizontalAdvance(text) + 2);
        const int left = std::max(twips::toPixels(kTypeLabelLeftmostTwips), kTypeLabelRect.right() + 1 - width);
        m_lblKyrTyp->setGeometry(left, kTypeLabelRect.y(), kTypeLabelRect.right() + 1 - left, kTypeLabelRect.height());
    }
    m_lblKyrTyp->setVisible(shown);
}

// ---------------------------------------------------------------------------------------------
// Curves, scales, language

void TrendPage::Set_TrendCurves(bool)
{
    m_ctx.trace(QStringLiteral("Set_TrendCurves()-Methode"));
    if (!m_ctx.dataLayer())
        return;
    const DeviceDataType device = m_ctx.dataLayer()->DeviceData();
    const bool four = m_ctx.kyrInfo().GetDevParam(device.strBaugruppe, QStringLiteral("Pole")) == QLatin1String("4");
    m_Trend1->setCurveEnabled(3, four);
    m_Trend1->setCurveVisible(3, four);
    const bool idn = m_ctx.isParamVisible(settingName(Setting::Idn)) && device.bMitIdnModul;
    m_Trend1->setCurveEnabled(4, idn);
    m_Trend1->setCurveVisible(4, idn);
    m_lblLegendeTrends1[1]->setVisible(four);
    m_lblLegendeTrends1[2]->setVisible(idn);
    placeTrendLegend();
    m_Trend1->setAutoScaleVisibility(true);
    ChangeTrendScale();
}

void TrendPage::placeTrendLegend()
{
    // Left to right from the chart area's left end, in the line above the area.
    const QRect plot = m_Trend1->PlotRect();
    const int height = m_Trend1->fontMetrics().height();
    const int top = std::max(0, plot.top() - height);
    int left = plot.left();
    for (QLabel* l : m_lblLegendeTrends1) {
        l->setFont(m_Trend1->font());
        if (l->isHidden())
            continue;
        const int width = l->sizeHint().width();
        l->setGeometry(left, top, width, height);
        left += width + kTrendLegendGap;
    }
}

void TrendPage::ChangeTrendScale()
{
    m_ctx.trace(QStringLiteral("ChangeTrendScale()-Methode"));
    if (!m_ctx.dataLayer())
        return;
    m_ctx.guarded(QStringLiteral("ChangeTrendScale"), [&] {
        const trendrules::TrendScale s = trendrules::trendScale(m_bRelativeTrendValues, m_ctx.dataLayer()->DeviceData().Iu,
                                                                m_ctx.dataLayer()->settings().limitLineIr());
        for (int a = 0; a < Trend::kAxisCount; ++a) {
            m_Trend1->setAxisRangeMin(a, s.axisMin);
            m_Trend1->setAxisRangeMax(a, s.axisMax);
            m_Trend1->setAxisStep(a, s.axisStep);
            m_Trend1->setAxisVisibleMin(a, s.visibleMin);
            m_Trend1->setAxisVisibleMax(a, s.visibleMax);
        }
        for (int c = 0; c < kCurves; ++c) {
            m_Trend1->setCurveAuxLine1(c, s.auxLine1);
            m_Trend1->setCurveAuxLine2(c, s.auxLine2);
        }
    });
    // The scales' labels set where the chart area begins.
    placeTrendLegend();
}

double TrendPage::curveAuxLine1(int c) const
{
    return m_Trend1->CurveAuxLine1(c);
}

double TrendPage::curveAuxLine2(int c) const
{
    return m_Trend1->CurveAuxLine2(c);
}

void TrendPage::Set_TrendLanguage()
{
    m_ctx.trace(QStringLiteral("Set_TrendLanguage()-Methode"));
    ITextLookup* texts = controltexts::Get_ResTextObject();
    if (!texts)
        return;
    // The chart's own texts follow the language identifier where the text object knows it.
    if (auto* languages = dynamic_cast<IResourceText*>(texts))
        m_Trend1->setUserLanguage(trendrules::chartLanguage(languages->GetLanguageID(m_ctx.language())));
    m_Trend1->setTimeAxisTitle(controltexts::GetText(kTextTimeAxis));
    m_Trend1->setValueScaleTip(controltexts::GetText(kTextValueScaleTip));
    const auto& titles = m_bRelativeTrendValues ? kAxisTitlesRel : kAxisTitlesAbs;
    for (int a = 0; a < Trend::kAxisCount; ++a)
        m_Trend1->setAxisTitle(a, controltexts::GetText(titles[a]));
    // The legend's texts may have changed with the language.
    placeTrendLegend();
}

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
        if (const qint64 bytes = trendFileBytes(); bytes > trendchart::kMaxFileBytes) {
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
        // A recording of another breaker than the project's is saved as that breaker's.
        const std::optional<trendchart::RecordingSource> other = otherBreakersRecording();
        try {
            if (other)
                trendchart::writeSourceColumn(file, *other);
            if (m_Trend1->IdenticalXData()) {
                m_Trend1->WriteTimeColumn(0, file);
                for (int c = 0; c < kCurves; ++c)
                    if (savedCurve(c, other.has_value()))
                        m_Trend1->WriteValueColumn(c, file);
            } else {
                for (int c = 0; c < kCurves; ++c) {
                    if (savedCurve(c, other.has_value())) {
                        m_Trend1->WriteTimeColumn(c, file);
                        m_Trend1->WriteValueColumn(c, file);
                    }
                }
            }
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

// What is wrong with a trend file, in the user's words.
QString trendFileCause(const trendchart::TrendFileError& e)
{
    using Cause = trendchart::TrendFileError::Cause;
    const QString text = controltexts::GetText(kTextFirstTrendFileCause + int(e.cause()));
    const QString column = QString::number(e.column());
    switch (e.cause()) {
    case Cause::ReadFailed:
        return text.arg(e.description());
    case Cause::EndsInside:
    case Cause::NoColumn:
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
        // A project without a trend file has no trends; anything else in its place that cannot be
        // read (a pipe would wait for a writer for ever) is said.
        // The file is opened through its descriptor, so it does not know its name: the path is kept.
        // A file far larger than any recording makes is refused before anything of it is read.
        QFile file;
        QString path = trendrules::firstTrendFileName(name);
        FileReadError refusal;
        refusal.cause = FileReadError::Cause::NotFound;
        if (!path.isEmpty())
            refusal = readablefile::open(file, path, trendchart::kMaxFileBytes);
        if (refusal.cause == FileReadError::Cause::NotFound) {
            path = trendrules::trendFileName(name);
            refusal = readablefile::open(file, path, trendchart::kMaxFileBytes);
        }
        if (refusal.cause == FileReadError::Cause::NotFound)
            return;
        if (refusal) {
            qCWarning(lcMainControl) << "trend file" << path << "not read:" << int(refusal.cause);
            MsgBox(refusal.text(controltexts::Get_ResTextObject()), vb::vbCritical, ProgramTitle());
            return;
        }
        int32_t n = 0;
        // The breaker the recording was made on: the one the file names, else the project's.
        std::optional<trendchart::RecordingSource> source;
        try {
            source = trendchart::readSourceColumn(file);
            // Another breaker's file holds its curves whole.
            const auto read = [&](int c) { return m_Trend1->CurveVisible(c) || source.has_value(); };
            if (m_Trend1->IdenticalXData()) {
                n = m_Trend1->ReadTimeColumn(0, file);
                for (int c = 0; c < kCurves; ++c)
                    if (read(c))
                        m_Trend1->ReadValueColumn(c, file);
            } else {
                for (int c = 0; c < kCurves; ++c) {
                    if (read(c)) {
                        // Of another breaker's file every curve is read: the count of the last
                        // curve it holds stays.
                        const int32_t count = m_Trend1->ReadTimeColumn(c, file);
                        if (count > 0 || !source)
                            n = count;
                        m_Trend1->ReadValueColumn(c, file);
                    }
                }
            }
        } catch (const trendchart::TrendFileError& e) {
            qCWarning(lcMainControl) << "trend file" << path << "not read:" << e.description();
            MsgBox(controltexts::GetText(kTextTrendFileUnread).arg(QDir::toNativeSeparators(path), trendFileCause(e)),
                   vb::vbCritical, ProgramTitle());
            return;
        } catch (const std::bad_alloc&) {
            qCWarning(lcMainControl) << "trend file" << path << "not read: out of memory";
            MsgBox(controltexts::GetText(kTextTrendFileUnread)
                       .arg(QDir::toNativeSeparators(path), controltexts::GetText(kTextNoMemoryForTrends)),
                   vb::vbCritical, ProgramTitle());
            return;
        }
        file.close();
        m_recordedOn = source ? source : presentBreaker();
        refreshHeading();
        if (n < 1)
            return;

        // The window and the value range of the phase currents.
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        m_Trend1->CurveExtents(0, x1, x2, y1, y2);
        for (int c : {1, 2}) {
            double a1 = x1, a2 = x2, b1 = y1, b2 = y2;
            if (!m_Trend1->CurveExtents(c, a1, a2, b1, b2))
                continue;
            x1 = std::min(x1, a1);
            x2 = std::max(x2, a2);
            y1 = std::min(y1, b1);
            y2 = std::max(y2, b2);
        }
        {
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
        Set_TrendButtons(0);
        // The interval and scale mode in force become the stored defaults.
        SaveTrendSettings(true);
        SaveTrendSettings(false);
    });
}

// ---------------------------------------------------------------------------------------------
// What the rest of the control hands the page

void TrendPage::onLinkState(LinkState state)
{
    if (state != Offline && state != Online)
        return;
    btnStop_Click();
    Set_TrendButtons(state == Online ? 1 : 0);
    // A link that comes up takes a snapshot of the currents with its first data.
    if (state == Online)
        m_bSnapshotDue = true;
}

void TrendPage::onDataShown()
{
    if (!m_bTrendRunning && !m_bSnapshotDue)
        return;
    m_bSnapshotDue = false;
    Update_StromSnapshot();
}

void TrendPage::setAmpereLimitLines(double iu, double ir)
{
    if (m_bRelativeTrendValues)
        return;
    const trendrules::TrendScale s = trendrules::trendScale(false, int(iu), ir);
    for (int c = 0; c < kCurves; ++c) {
        m_Trend1->setCurveAuxLine1(c, s.auxLine1);
        m_Trend1->setCurveAuxLine2(c, s.auxLine2);
    }
}

void TrendPage::setRulerWindow(bool on)
{
    m_Trend1->setRulerWindow(on);
}
