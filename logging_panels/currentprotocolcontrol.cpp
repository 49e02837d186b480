/*
 * Builds the currents page of a logging panel on top of ProtocolControl: a frame with three check
 * boxes choosing which currents are logged, two exclusive buttons for absolute or relative values,
 * and a row with an editable sampling interval in seconds. Both blocks go to buildLayout, and then
 * the constructor sets the defaults. The flag accessors read and write the widgets themselves, so
 * no separate copy of those settings is kept. Toggling a current or changing the interval reruns
 * UpdateFileSize, which turns the record count, separator and chosen currents into a file size
 * caption.
 */
#include "logging_panels/currentprotocolcontrol.h"

#include "logging_panels/logging_panelslog.h"
#include "param_controls/tooltipclass.h"
#include "platform/vb.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

CurrentProtocolControl::CurrentProtocolControl(QWidget* parent)
    : ProtocolControl(QStringLiteral("Ströme"), QStringLiteral("KyrCurrents"), parent)
{
    m_frCurrents = new QGroupBox(QStringLiteral("Zu protokollierende Ströme"), this);
    m_frCurrents->setObjectName(QStringLiteral("frCurrents"));
    m_frRecordSettings->setObjectName(QStringLiteral("frRecordSettings"));
    m_cmdPath->setText(QStringLiteral("Pfad"));
    const char* const auswahl[3] = {"Phasenströme (I1eff, I2 eff, I3 eff)", "Nulleiterstrom (IN eff)",
                                    "Erschlussstrom (Idn eff)"};
    auto* currents = new QGridLayout(m_frCurrents);
    for (int i = 0; i < 3; ++i) {
        m_chkAuswahl[i] = new QCheckBox(QString::fromUtf8(auswahl[i]), m_frCurrents);
        m_chkAuswahl[i]->setObjectName(QStringLiteral("chkAuswahl_%1").arg(i));
        // Right-to-left puts the check box indicator to the right of its text, matching the radio
        // buttons below.
        m_chkAuswahl[i]->setLayoutDirection(Qt::RightToLeft);
        connect(m_chkAuswahl[i], &QCheckBox::toggled, this, [this] { UpdateFileSize(); });
        currents->addWidget(m_chkAuswahl[i], i, 0, Qt::AlignLeft);
    }
    const char* const values[2] = {"Absolutwerte", "Relativwerte"};
    for (int i = 0; i < 2; ++i) {
        m_optCurrentValues[i] = new QRadioButton(QString::fromUtf8(values[i]), m_frCurrents);
        m_optCurrentValues[i]->setObjectName(QStringLiteral("optCurrentValues_%1").arg(i));
        m_optCurrentValues[i]->setLayoutDirection(Qt::RightToLeft);
        currents->addWidget(m_optCurrentValues[i], i, 1, Qt::AlignLeft);
    }

    auto* sampling = new QWidget(m_frRecordSettings);
    sampling->setObjectName(QStringLiteral("samplingRow"));
    m_lblSamplingRate = new QLabel(QStringLiteral("Abtastrate:"), sampling);
    m_lblSamplingRate->setTextFormat(Qt::PlainText);
    m_lblSamplingRate->setObjectName(QStringLiteral("lblSamplingRate"));
    m_cmbSamplingRate = new QComboBox(sampling);
    m_cmbSamplingRate->setObjectName(QStringLiteral("cmbSamplingRate"));
    // Editable with NoInsert: a typed interval becomes the current text without being added to the
    // list, and extraTakeOverCheck later corrects anything that is not a number of at least one.
    m_cmbSamplingRate->setEditable(true);
    m_cmbSamplingRate->setInsertPolicy(QComboBox::NoInsert);
    m_lblSecond = new QLabel(QStringLiteral("sec"), sampling);
    m_lblSecond->setTextFormat(Qt::PlainText);
    m_lblSecond->setObjectName(QStringLiteral("lblSecond"));
    auto* samplingRow = new QHBoxLayout(sampling);
    samplingRow->setContentsMargins(0, 0, 0, 0);
    samplingRow->addWidget(m_lblSamplingRate);
    samplingRow->addWidget(m_cmbSamplingRate);
    samplingRow->addWidget(m_lblSecond);
    connect(m_cmbSamplingRate, &QComboBox::currentTextChanged, this, [this] { UpdateFileSize(); });
    buildLayout(m_frCurrents, sampling);

    // Start-up.
    m_bInit = true;
    for (QCheckBox* c : m_chkAuswahl)
        c->setChecked(true);
    m_optCurrentValues[0]->setChecked(true);
    initSeparator();
    initRecordCount();
    // Preset intervals in seconds, from one sample per second up to one per hour.
    for (const char* rate : {"1", "5", "15", "30", "60", "300", "900", "1800", "3600"})
        m_cmbSamplingRate->addItem(QLatin1String(rate));
    m_cmbSamplingRate->setCurrentIndex(0);
    initPeriod();
    initButtons();
    UpdateFileSize();
}

CurrentProtocolControl::~CurrentProtocolControl() = default;

// The getters read the check box state directly. The setters call UpdateFileSize themselves
// because toggled is only emitted on a real change, so setting an unchanged value still refreshes
// the caption.
bool CurrentProtocolControl::m_bPhasenstroeme() const { return m_chkAuswahl[0]->isChecked(); }
void CurrentProtocolControl::set_m_bPhasenstroeme(bool v)
{
    m_chkAuswahl[0]->setChecked(v);
    UpdateFileSize();
}
bool CurrentProtocolControl::m_bNulleiterstrom() const { return m_chkAuswahl[1]->isChecked(); }
void CurrentProtocolControl::set_m_bNulleiterstrom(bool v)
{
    m_chkAuswahl[1]->setChecked(v);
    UpdateFileSize();
}
bool CurrentProtocolControl::m_bErdschlussstrom() const { return m_chkAuswahl[2]->isChecked(); }
void CurrentProtocolControl::set_m_bErdschlussstrom(bool v)
{
    m_chkAuswahl[2]->setChecked(v);
    UpdateFileSize();
}

bool CurrentProtocolControl::m_bAbsValues() const { return m_optCurrentValues[0]->isChecked(); }
// The two buttons share a parent and are auto-exclusive, so checking one clears the other; passing
// false checks the relative button. These setters do not re-estimate because the estimate does not
// use this choice.
void CurrentProtocolControl::set_m_bAbsValues(bool v) { m_optCurrentValues[v ? 0 : 1]->setChecked(true); }
bool CurrentProtocolControl::m_bRelValues() const { return m_optCurrentValues[1]->isChecked(); }
void CurrentProtocolControl::set_m_bRelValues(bool v) { m_optCurrentValues[v ? 1 : 0]->setChecked(true); }

QString CurrentProtocolControl::m_sAbtastrate() const { return m_cmbSamplingRate->currentText(); }
void CurrentProtocolControl::set_m_sAbtastrate(const QString& v)
{
    m_cmbSamplingRate->setCurrentText(v);
    UpdateFileSize();
}

void CurrentProtocolControl::UpdateFileSize()
{
    // Per line: the number, date and time cells, a validity cell and one separator per cell; the
    // three phase currents, the earth-fault and the neutral current add their cells.
    try {
        int64_t n = recordCountForEstimate();
        // With the interval at 60 seconds, a day holds 86400 / 60 = 1440 samples. A count of 10000
        // is then capped at 1440 when a new file is started at each date change.
        if (isCountTextShort()) {
            // With a new file each day one file holds at most one day of samples.
            const double r = vb::Val(m_sAbtastrate());
            if (r > 0 && 86400 / r < static_cast<double>(n) && m_bNewFileAtDatechange())
                n = vb::CLng(86400 / r);
        }
        // Only counts from 100 to 999,999,999 get an estimate; anything else shows the no-size
        // caption.
        if (n < 100 || n > 999999999) {
            setFileSizeCaption(noSizeCaption());
            return;
        }
        const double s = m_trenn().size();
        const double perRecord = static_cast<double>(n) / 1024;
        // Worked example: n = 10000 and a one-character separator give perRecord = 9.765625. The
        // base becomes CLng(244.24) = 244, the phase currents raise it to 420, earth fault to 479
        // and neutral to 538. Halving gives 269, which is passed to sizeCaption.
        int32_t k = vb::CLng(perRecord * (3 * s + 22) + 100.0 / 1024);
        if (m_bPhasenstroeme())
            k = vb::CLng(perRecord * (3 * s + 15) + k);
        if (m_bErdschlussstrom())
            k = vb::CLng(perRecord * (5 + s) + k);
        if (m_bNulleiterstrom())
            k = vb::CLng(perRecord * (5 + s) + k);
        k = vb::CLng(k / 2.0);
        setFileSizeCaption(sizeCaption(k));
    } catch (const vb::VbError& e) {
        // A value beyond the 32-bit range: no estimate.
        qCWarning(lcLoggingPanels).nospace() << "size estimate: " << e.description();
        setFileSizeCaption(noSizeCaption());
    }
}

void CurrentProtocolControl::EnableSettings(bool enable)
{
    // Covers this page's inputs and the inherited ones. m_cmdSet, m_cmdStart and m_cmdStop are not
    // listed, so they keep their state.
    for (QWidget* w : std::initializer_list<QWidget*>{
             m_chkAuswahl[0], m_chkAuswahl[1], m_chkAuswahl[2], m_txtPath, m_txtFile, m_cmdPath, m_FExt,
             m_cmbSeparator, m_txtNumberofRecords, m_txtComment, m_cmbSamplingRate, m_optAufzeichnung[0],
             m_optAufzeichnung[1], m_optCurrentValues[0], m_optCurrentValues[1], m_txtDateFrom, m_txtTimeFrom,
             m_txtDateTo, m_txtTimeTo, m_chkNewFileatMidnight, m_chkSpaltenkopf, m_chkFileHeader})
        w->setEnabled(enable);
}

// Never blocks the takeover: an interval below one second is silently corrected and the method
// returns true in every case.
bool CurrentProtocolControl::extraTakeOverCheck()
{
    // An interval below one second (or no number at all) becomes one second, without a message.
    double r = 0;
    if (!vb::tryVal(m_cmbSamplingRate->currentText(), &r) || r < 1)
        m_cmbSamplingRate->setCurrentText(QStringLiteral("1"));
    return true;
}

void CurrentProtocolControl::applyCaptions()
{
    // Captions are fetched by number through text(). The shared captions of the inherited controls
    // are set between this page's own frame captions and the sampling row captions.
    m_frCurrents->setTitle(text(1));
    for (int i = 0; i < 3; ++i)
        m_chkAuswahl[i]->setText(text(2 + i));
    m_optCurrentValues[0]->setText(text(94));
    m_optCurrentValues[1]->setText(text(95));
    applySharedCaptions();
    m_lblSamplingRate->setText(text(17));
    m_lblSecond->setText(text(18));
}

void CurrentProtocolControl::addTooltips(pelmora::ToolTipClass& tips)
{
    // Each widget is paired with the number of its tooltip text. The time fields reuse the numbers
    // of their date fields (101 and 102), so each edge of the window shows a single text.
    const std::pair<QWidget*, int> tools[] = {
        {m_frCurrents, 91},          {m_chkAuswahl[0], 112},     {m_chkAuswahl[1], 113},
        {m_chkAuswahl[2], 114},      {m_optCurrentValues[0], 115}, {m_optCurrentValues[1], 116},
        {m_cmdPath, 80},             {m_txtPath, 103},           {m_txtFile, 81},
        {m_FExt, 82},                {m_txtNumberofRecords, 83}, {m_chkNewFileatMidnight, 85},
        {m_cmbSeparator, 84},        {m_chkSpaltenkopf, 100},    {m_chkFileHeader, 93},
        {m_txtComment, 86},          {m_frRecordSettings, 87},   {m_cmbSamplingRate, 92},
        {m_txtDateFrom, 101},        {m_txtTimeFrom, 101},       {m_txtDateTo, 102},
        {m_txtTimeTo, 102},          {m_cmdSet, 88},             {m_cmdStart, 89},
        {m_cmdStop, 90}};
    for (const auto& [w, n] : tools)
        tips.AddTool(w, text(n), 0);
}
