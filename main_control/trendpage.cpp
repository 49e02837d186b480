// The trend page: its widgets, the settings of scale mode and interval, start and stop, and what
// it shows of the recording (curves, scale, limit lines, heading). The recorder makes the
// recording; the trend file is trendpagefiles.cpp.

#include "breaker_data/cdatalayer.h"
#include "interfaces/breakersetting.h"
#include "interfaces/devicelookup.h"
#include "interfaces/resourcetext.h"
#include "main_control/controltexts.h"
#include "main_control/main_controllog.h"
#include "main_control/pageevents.h"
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
constexpr int kTextEndedOffline = 11100;        // a recording ended because the link went offline
constexpr int kTextEndedOtherUnit = 11101;      // ... because another trip unit answered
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
    : m_ctx(ctx), m_recording(std::make_shared<trendchart::TrendRecording>()), m_recorder(ctx, m_recording),
      m_printout(std::make_unique<TrendPrintout>(ctx, [this]() -> Trend& { return chart(); }, m_recording))
{
    connect(&m_recorder, &TrendRecorder::pointWritten, this, &TrendPage::pointWritten);
    connect(&m_recorder, &TrendRecorder::unitChanged, this, [this] { Set_TrendCurves(true); });
    connect(&m_recorder, &TrendRecorder::full, this, &TrendPage::recordingFull);
    connect(&m_recorder, &TrendRecorder::otherUnitAnswered, this, &TrendPage::otherUnitAnswered);
    // The type label at the head of the page follows the breaker the identification shows.
    connect(&ctx.events(), &PageEvents::breakerTypeShown, this, &TrendPage::showBreakerType);
}

void TrendPage::breakerIdentified(const DeviceDataType& device, const ParamDescriptors&)
{
    // A recording keeps the curves of the breaker it was made on.
    if (device.iGeraetetyp != Geraetetype_undef && !m_recording->hasPoints())
        Set_TrendCurves(true);
}

void TrendPage::breakerSettingsChanged()
{
    if (!m_Trend1)
        return;
    if (!m_recording->hasPoints())
        ChangeTrendScale();
    else if (m_recorder.followSettings())
        showLimitLines();
}

void TrendPage::languageChanged()
{
    if (m_ctx.device() == pages::DeviceBreaker)
        Set_TrendLanguage();
    m_headingNames.reset();
    refreshHeading();
    if (m_lblRecordingEnded && m_endedText != 0)
        m_lblRecordingEnded->setText(controltexts::GetText(m_endedText));
}

TrendPage::~TrendPage() = default;

void TrendPage::PrintTrends()
{
    // The heading prints the comment's plant identifier.
    if (!m_ctx.typedCommentSettled())
        return;
    m_printout->PrintTrends();
}

// ---------------------------------------------------------------------------------------------
// Building

void TrendPage::buildTrendPage()
{
    QWidget* page = m_ctx.frame(PageRow::Trends);
    m_Trend1 = new Trend(page);
    m_Trend1->setObjectName(QStringLiteral("Trend1"));
    m_Trend1->setRecording(m_recording);
    m_Trend1->setGeometry(twips::rect(120, 480, 7080, 4335));
    connect(m_Trend1, &Trend::CurveVisibleChanged, this, [this] { handShownCurves(); });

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

    buildSettingsFrames(page);
    buildButtons(page);
    // Why the last recording ended, when the link ended it; hidden until then.
    m_lblRecordingEnded = new QLabel(page);
    m_lblRecordingEnded->setTextFormat(Qt::PlainText);
    m_lblRecordingEnded->setObjectName(QStringLiteral("lblRecordingEnded"));
    // One line across the page between the settings frames and the buttons, which grow with
    // their captions.
    m_lblRecordingEnded->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_lblRecordingEnded->setGeometry(twips::rect(240, 6300, 6870, 285));
    m_lblRecordingEnded->setVisible(false);
    // The timers are the control's children, as its other widgets are.
    m_recorder.makeTimers(m_ctx.controlWidget());
}

void TrendPage::buildSettingsFrames(QWidget* page)
{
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

}

void TrendPage::buildButtons(QWidget* page)
{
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
            handShownCurves();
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
        for (QWidget* w : {static_cast<QWidget*>(m_optScaleValue[0]), static_cast<QWidget*>(m_optScaleValue[1]),
                           static_cast<QWidget*>(m_cmbSamplingRate)})
            w->setEnabled(false);
        Set_TrendButtons(2);
        m_endedText = 0;
        m_lblRecordingEnded->setVisible(false);
        // The recording is the unit's behind the port, timed from now on; its first point comes at
        // once (with the identification, where no unit has been identified yet).
        m_recorder.start(m_recorder.presentUnit(m_bRelativeTrendValues, m_iSamplingRate), m_iSamplingRate);
        Set_TrendCurves(true);
        refreshHeading();
        emit m_ctx.events().trendsDisplay(true);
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
    m_recorder.stop();
    emit m_ctx.events().trendsDisplay(false);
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
        // A recording waiting for its unit has nothing to print yet.
        m_btnActivate->setEnabled(false);
        m_btnStop->setEnabled(true);
        m_btnSet->setEnabled(false);
        m_btnPrintTrends->setEnabled(m_recording->hasPoints());
        break;
    case 3:
        // A recording stopped before its unit was identified holds no point: nothing to print.
        m_btnActivate->setEnabled(true);
        m_btnStop->setEnabled(false);
        m_btnPrintTrends->setEnabled(m_recording->hasPoints());
        break;
    default:
        break;
    }
}

void TrendPage::pointWritten()
{
    m_Trend1->RecordingGrew();
    m_btnPrintTrends->setEnabled(true);
}

void TrendPage::showRecordingEnded(int text)
{
    m_endedText = text;
    m_lblRecordingEnded->setText(controltexts::GetText(text));
    m_lblRecordingEnded->setVisible(true);
}

void TrendPage::otherUnitAnswered()
{
    btnStop_Click();
    showRecordingEnded(kTextEndedOtherUnit);
}

void TrendPage::recordingFull()
{
    btnStop_Click();
    MsgBox(controltexts::GetText(kTextRecordingFull).arg(readablefile::limitText(m_recorder.maxBytes())), vb::vbInformation,
           ProgramTitle());
}

void TrendPage::ClearTrends()
{
    m_recorder.clear();
    m_Trend1->RecordingGrew();
    m_btnPrintTrends->setEnabled(false);
    refreshHeading();
}

trendchart::RecordedUnit TrendPage::shownUnit() const
{
    return m_recording->hasPoints() ? m_recording->unit() : m_recorder.presentUnit(m_bRelativeTrendValues, m_iSamplingRate);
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
    HeadingNames names{otherBreakersRecording(), m_shownType, m_breakerShown};
    if (names == m_headingNames)
        return;
    QString text;
    bool shown = m_breakerShown;
    // The heading reaches left as far as its place allows; a longer type is cut short with "…",
    // so the serial number after it always shows.
    const QFontMetrics metrics = m_lblKyrTyp->fontMetrics();
    const int room = kTypeLabelRect.right() + 1 - twips::toPixels(kTypeLabelLeftmostTwips) - 2;
    const auto fitted = [&](const QString& type, const QString& rest) {
        return metrics.elidedText(outsidetext::line(outsidetext::boundedLine(type)), Qt::ElideRight, std::max(0, room - metrics.horizontalAdvance(rest)));
    };
    if (const auto& other = names.other) {
        const QString pattern = controltexts::GetText(kTextRecordedOn);
        const QString serial = QString::number(other->serial);
        text = pattern.arg(fitted(other->type, pattern.arg(QString(), serial)), serial);
        shown = true;
    } else if (m_breakerShown) {
        text = fitted(m_shownType, QString());
    }
    if (shown && m_lblKyrTyp->text() != text) {
        m_lblKyrTyp->setText(text);
        const int width = std::max(kTypeLabelRect.width(), metrics.horizontalAdvance(text) + 2);
        const int left = std::max(twips::toPixels(kTypeLabelLeftmostTwips), kTypeLabelRect.right() + 1 - width);
        m_lblKyrTyp->setGeometry(left, kTypeLabelRect.y(), kTypeLabelRect.right() + 1 - left, kTypeLabelRect.height());
    }
    m_lblKyrTyp->setVisible(shown);
    m_headingNames = std::move(names);
}

// ---------------------------------------------------------------------------------------------
// Curves, scales, language

void TrendPage::Set_TrendCurves(bool)
{
    m_ctx.trace(QStringLiteral("Set_TrendCurves()-Methode"));
    if (!m_ctx.dataLayer())
        return;
    showCurves(0x1f);
    m_Trend1->setAutoScaleVisibility(true);
    ChangeTrendScale();
}

void TrendPage::showCurves(uint8_t held)
{
    // The curves of the recording shown, else of the present breaker: the chart shows what the
    // recording has, and a save keeps what the chart shows.
    const uint8_t curves = shownUnit().setup.curves;
    for (int c = 0; c < kCurves; ++c) {
        const bool offered = ((curves >> c) & 1) != 0;
        m_Trend1->setCurveEnabled(c, offered);
        m_Trend1->setCurveVisible(c, offered && ((held >> c) & 1) != 0);
    }
    m_lblLegendeTrends1[1]->setVisible((curves & 0x08) != 0);
    m_lblLegendeTrends1[2]->setVisible((curves & 0x10) != 0);
    placeTrendLegend();
    handShownCurves();
}

uint8_t TrendPage::shownCurves() const
{
    uint8_t shown = 0;
    for (int c = 0; c < kCurves; ++c)
        if (m_Trend1->CurveVisible(c))
            shown |= uint8_t(1u << c);
    return shown;
}

void TrendPage::handShownCurves()
{
    m_recorder.setShownCurves(shownCurves(), m_Trend1->IdenticalXData());
}

trendchart::RecordingLayout TrendPage::savedLayout() const
{
    return m_recorder.fileLayout(shownCurves(), m_Trend1->IdenticalXData());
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
    });
    showLimitLines();
}

void TrendPage::showLimitLines()
{
    const trendchart::RecordedUnit unit = shownUnit();
    const trendchart::RecordingScale s = trendchart::scaleFor(unit.setup.relative, unit.setup.ratedCurrent, double(unit.setup.irFactor));
    for (int c = 0; c < kCurves; ++c) {
        m_Trend1->setCurveAuxLine1(c, s.auxLine1);
        m_Trend1->setCurveAuxLine2(c, s.auxLine2);
    }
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
    // While the link tries to reconnect, and online again, a running recording is the recorder's
    // to follow: it goes on with gaps while no currents of its unit come, and ends when the data
    // layer identifies another unit. Offline ends it, and the page says why.
    if (state != Offline && state != Online)
        return;
    if (state == Online && m_recorder.running())
        return;
    const bool recording = m_recorder.running();
    btnStop_Click();
    if (recording && state == Offline)
        showRecordingEnded(kTextEndedOffline);
    Set_TrendButtons(state == Online ? 1 : 0);
    // A link that comes up takes a snapshot of the currents with its first data.
    if (state == Online)
        m_recorder.snapshotDue();
}

void TrendPage::setRulerWindow(bool on)
{
    m_Trend1->setRulerWindow(on);
}
