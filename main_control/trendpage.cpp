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
constexpr int kTextRecordingFull = 10723;        // a recording stopped at the largest trend file it may make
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
      m_recording(std::make_shared<trendchart::TrendRecording>()),
      m_printout(std::make_unique<TrendPrintout>(ctx, [this]() -> Trend& { return chart(); }, m_recording))
{
}

void TrendPage::breakerIdentified(const DeviceDataType& device, const ParamDescriptors&)
{
    // A recording keeps the curves of the breaker it was made on.
    if (device.iGeraetetyp != Geraetetype_undef && !m_recording->hasPoints())
        Set_TrendCurves(true);
}

void TrendPage::breakerSettingsChanged()
{
    if (m_Trend1 && !m_recording->hasPoints())
        ChangeTrendScale();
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
    m_Trend1->setRecording(m_recording);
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
            if (m_recording->hasPoints()) {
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
        if (m_recording->hasPoints()) {
            const int answer = MsgBox(controltexts::GetText(kTextClearQuestion) + QStringLiteral("\r\n") +
                                          controltexts::GetText(kTextStartQuestion),
                                      vb::vbOKCancel, kBoxTitle);
            if (answer != vb::vbOK)
                return;
        }
        InitPageTrends(false);
        // The recording is the present breaker's, timed from now on.
        m_recording->start(presentUnit(), Clock::instance());
        Set_TrendCurves(true);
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
        m_btnPrintTrends->setEnabled(m_recording->hasPoints());
        break;
    case 1:
        // What is shown prints, whichever breaker it was recorded on.
        m_btnActivate->setEnabled(true);
        m_btnStop->setEnabled(false);
        m_btnPrintTrends->setEnabled(m_recording->hasPoints());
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
    const bool relative = m_recording->relative();
    const std::array<float, kCurves> samples =
        relative ? std::array<float, kCurves>{v.IEff1rel, v.IEff2rel, v.IEff3rel, v.IEff4rel, v.IdnEffrel}
                 : std::array<float, kCurves>{v.IEff1abs, v.IEff2abs, v.IEff3abs, v.IEff4abs, v.IdnEffabs};
    // A current in percent of a setting that is not available has no value: its collector gathers
    // nothing, and the point becomes a gap.
    const BreakerSettings& home = m_ctx.dataLayer()->settings();
    const bool irKnown = !relative || home.relativeKnown(Setting::Ir);
    const bool idnKnown = !relative || home.relativeKnown(Setting::Idn);
    // Every collector gathers, shown or not; a hidden curve's collector keeps only its sum.
    for (int c = 0; c < kCurves; ++c)
        if (c < 4 ? irKnown : idnKnown)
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
        m_Trend1->setNextTime(m_recording->clock().now(Clock::instance()));
        // A breaker identified after the start is the one the recording was made on; while it is
        // the breaker connected, the curves it has follow what it reports.
        const std::optional<trendchart::RecordingSource> present = presentBreaker();
        bool unitChanged = false;
        if (present && (!m_recording->unit().source || m_recording->unit().source == present)) {
            trendchart::RecordedUnit unit = m_recording->unit();
            const trendchart::RecordedUnit now = presentUnit();
            if (!unit.source)
                unit.setup = trendchart::RecordingSetup{now.setup.ratedCurrent, now.setup.irFactor, now.setup.curves,
                                                        unit.setup.relative, unit.setup.samplingRate};
            unit.source = present;
            unit.setup.curves = now.setup.curves;
            unitChanged = !(unit == m_recording->unit());
            m_recording->setUnit(unit);
        }
        // A collector without samples gives a gap; a curve the breaker lacks keeps gathering.
        for (int c = 0; c < kCurves; ++c) {
            if (!m_recording->curveOffered(c))
                continue;
            const double average = m_colTrend[c].GetAverage();
            m_colTrend[c].ResetVals();
            if (average >= 0)
                m_Trend1->AddPoint(c, average);
            else
                m_Trend1->AddGap(c);
        }
        if (unitChanged)
            Set_TrendCurves(true);
    });
}

void TrendPage::ClearTrends()
{
    for (int c = 0; c < kCurves; ++c) {
        m_Trend1->ClearCurve(c);
        m_colTrend[c].ResetVals();
    }
    m_recording->clear();
    m_btnPrintTrends->setEnabled(false);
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

trendchart::RecordedUnit TrendPage::presentUnit() const
{
    trendchart::RecordedUnit unit;
    unit.source = presentBreaker();
    unit.setup.relative = m_bRelativeTrendValues;
    unit.setup.samplingRate = uint16_t(m_iSamplingRate);
    if (!m_ctx.dataLayer())
        return unit;
    const DeviceDataType device = m_ctx.dataLayer()->DeviceData();
    const BreakerSettings& home = m_ctx.dataLayer()->settings();
    unit.setup.ratedCurrent = int32_t(std::clamp<double>(std::round(home.ratedCurrent()), 0, trendchart::kMaxRatedCurrent));
    unit.setup.irFactor = float(home.limitLineIr());
    // I1 to I3 always; IN on a four-pole breaker, Ig with the earth-fault module.
    const bool four = m_ctx.kyrInfo().GetDevParam(device.strBaugruppe, QStringLiteral("Pole")) == QLatin1String("4");
    const bool idn = home[Setting::Idn].offered;
    unit.setup.curves = uint8_t(0x07 | (four ? 0x08 : 0) | (idn ? 0x10 : 0));
    return unit;
}

trendchart::RecordedUnit TrendPage::shownUnit() const
{
    return m_recording->hasPoints() ? m_recording->unit() : presentUnit();
}

std::optional<trendchart::RecordingSource> TrendPage::otherBreakersRecording() const
{
    const std::optional<trendchart::RecordingSource>& source = m_recording->unit().source;
    if (!source || !m_recording->hasPoints() || presentBreaker() == source)
        return std::nullopt;
    return source;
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
    // The curves of the recording shown, else of the present breaker.
    const trendchart::RecordedUnit unit = shownUnit();
    const bool four = (unit.setup.curves & 0x08) != 0;
    const bool idn = (unit.setup.curves & 0x10) != 0;
    m_Trend1->setCurveEnabled(3, four);
    m_Trend1->setCurveVisible(3, four);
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
        // The recording's scale and lines, else the present breaker's settings.
        const trendchart::RecordedUnit unit = shownUnit();
        const trendchart::RecordingScale s =
            trendchart::scaleFor(unit.setup.relative, unit.setup.ratedCurrent, double(unit.setup.irFactor));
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
    const auto& titles = shownRelative() ? kAxisTitlesRel : kAxisTitlesAbs;
    for (int a = 0; a < Trend::kAxisCount; ++a)
        m_Trend1->setAxisTitle(a, controltexts::GetText(titles[a]));
    // The legend's texts may have changed with the language.
    placeTrendLegend();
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

void TrendPage::setRulerWindow(bool on)
{
    m_Trend1->setRulerWindow(on);
}
