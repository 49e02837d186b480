// The control's public members: data layers, device mode, language, program information, help
// file, debug and demo switches.

#include "breaker_data/cdatalayer.h"
#include "main_control/controltexts.h"
#include "main_control/datalayerbinding.h"
#include "main_control/identificationpage.h"
#include "main_control/ixomotorpage.h"
#include "main_control/ixorecord.h"
#include "main_control/ixorecordcoordinator.h"
#include "main_control/ixosettingspage.h"
#include "main_control/ixotypeselpage.h"
#include "main_control/marvent.h"
#include "main_control/pagetexts.h"
#include "main_control/pagetree.h"
#include "main_control/paramdescriptors.h"
#include "main_control/titlepages.h"
#include "main_control/trendpage.h"
#include "main_control/trendprintout.h"
#include "main_control/trendrules.h"
#include "main_control/tripcurvepage.h"
#include "platform/vb.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QAction>
#include <QTreeWidget>

void Marvent::Set_lblKyrTyp(bool bVisible)
{
    // Each Ixo forwarder calls ensureIxoPages before it reaches an Ixo page through page<>.
    ensureIxoPages();
    page<IxoTypeSelPage>()->Set_lblKyrTyp(bVisible);
}

void Marvent::InitPageIxoGeneralParam()
{
    ensureIxoPages();
    page<IxoSettingsPage>()->InitPageIxoGeneralParam();
}

bool Marvent::PrepareDownload()
{
    ensureIxoPages();
    // Both download preparations go through the record coordinator and differ only in the
    // IxoRecordUse they pass: Project here and Download below.
    return page<IxoRecordCoordinator>()->PrepareDownload(IxoRecordUse::Project);
}

bool Marvent::PrepareDeviceDownload()
{
    ensureIxoPages();
    return page<IxoRecordCoordinator>()->PrepareDownload(IxoRecordUse::Download);
}

bool Marvent::IxoLabelFixed(bool output, int row) const
{
    const IxoMotorPage* motor = page<IxoMotorPage>();
    // Returns false when there is no motor page.
    return motor && motor->labelFixed(output, row);
}

Ixo_ParameterType Marvent::ixoParam() const
{
    return m_ixoRecord->record();
}

void Marvent::UpdateMonitor(const QString&) {}

void Marvent::SetSliderToAkt() {}

QString Marvent::HelpFile() const
{
    return PageTree::helpFile();
}

void Marvent::setHelpFile(const QString& file)
{
    PageTree::setHelpFile(file);
}

ITextLookup* Marvent::obKyrResText() const
{
    return controltexts::Get_ResTextObject();
}

void Marvent::setobKyrResText(ITextLookup* texts)
{
    controltexts::Set_ResTextObject(texts);
}

void Marvent::setDemoMode(bool on)
{
    // The flag is set before the comment update, so the update already sees the new mode.
    m_bDemoMode = on;
    // The data layer may have dropped the simulated breaker's comment.
    if (m_iDevice == DeviceBreaker)
        page<IdentificationPage>()->UpdatePageComment();
    if (m_pageTree->itemCount() == 0) {
        // No tree yet: only the frames' ids change.
        m_pageTree->setDemoHelpIds(on);
        return;
    }
    // Once the tree has items, the help context ids are set on the tree itself.
    m_pageTree->Set_HelpContextIDs();
}

void Marvent::setpDataLayer(CDataLayer* layer)
{
    // The old layer's connections are removed before the pointer is replaced. Passing null leaves
    // the control with no breaker layer bound.
    m_binding->unbindDataLayer();
    m_obDataLayer = layer;
    if (layer)
        m_binding->bindDataLayer(layer);
}

void Marvent::setpDataLayerIxo(IIxoDataLayer* layer)
{
    m_binding->unbindDataLayerIxo();
    m_obDataLayerIxo = layer;
    if (layer) {
        m_binding->bindDataLayerIxo(layer);
        // The Ixo record is initialized from the new layer only when that layer is not null.
        m_ixoRecord->init(*layer);
    }
}

void Marvent::ChangeDevice(int16_t iDevice)
{
    guarded(QStringLiteral("ChangeDevice"), [&] {
        // The device number is stored even when it is neither breaker nor Ixo. For such values the
        // tree and pages are not touched.
        m_iDevice = iDevice;
        if (iDevice != DeviceBreaker && iDevice != DeviceIxo)
            return;
        if (iDevice == DeviceIxo)
            ensureIxoPages();
        rebuildTree(iDevice);
        // The help ids depend on the device: the comment frame gets 1004 for the breaker and 1023
        // for Ixo, the trip-curve frame 1031 and 1037.
        m_pageTree->setFrameHelpContextID(PageRow::Comment, iDevice == DeviceBreaker ? 1004 : 1023);
        m_pageTree->setFrameHelpContextID(PageRow::TripCurve, iDevice == DeviceBreaker ? 1031 : 1037);
        page<IdentificationPage>()->clearDesignation();
        page<TripCurvePage>()->InitPageKennlinie();
    });
}

void Marvent::ChangeLanguage(int16_t iLanguage)
{
    guarded(QStringLiteral("ChangeLanguage"), [&] {
        // m_bInitializing is true for the whole body. QScopedValueRollback restores its earlier
        // value however the lambda is left, including by an exception.
        const QScopedValueRollback<bool> pass(m_bInitializing, true);
        m_iLanguage = iLanguage;
        UpdateUserControl();
        m_pageTree->updateTreeTexts();
        m_texts->LoadTooltipDeluxeControls();
        m_pageTree->setHelpMenuText(controltexts::GetText(119));
        // The title labels draw any script as they are: their fonts need no character set.
        if (m_iDevice == DeviceIxo)
            ensureIxoPages();
        // Every page in m_walk is told about the new language after the tree and tooltip texts
        // have been reloaded.
        for (ControlPage* page : m_walk.pages())
            page->languageChanged();
    });
}

void Marvent::ProgInfo(const QString& strInfo, const QString& strSeparator)
{
    page<TitlePages>()->ProgInfo(strInfo, strSeparator);
}

void Marvent::ChangePageToIxoFW()
{
    guarded(QStringLiteral("ChangePageToIxoFW"), [&] {
        m_pageTree->focusTree();
        // The tree is focused and the firmware page is shown before the Ixo pages are ensured, and
        // then an empty text is passed to the settings page's monitor.
        showPage(PageRow::IxoFirmware);
        ensureIxoPages();
        page<IxoSettingsPage>()->TextToMonitor(QString());
    });
}

const ParamDescType& Marvent::paramDesc(ParamRow row) const
{
    return m_descriptors->paramDesc(row);
}


// Returns the breaker layer's lookup. It throws ErrObjectVariableNotSet when the layer or its
// lookup is missing.
IDeviceLookup& Marvent::kyrInfo() const
{
    if (!m_obDataLayer || !m_obDataLayer->obKyrInfo())
        throw vb::VbError::standard(vb::ErrObjectVariableNotSet);
    return *m_obDataLayer->obKyrInfo();
}

// Returns the interface-device layer's lookup, with the same ErrObjectVariableNotSet exception
// when either is missing.
IDeviceLookup& Marvent::ixoKyrInfo() const
{
    IDeviceLookup* db = m_obDataLayerIxo ? m_obDataLayerIxo->obKyrInfo() : nullptr;
    if (!db)
        throw vb::VbError::standard(vb::ErrObjectVariableNotSet);
    return *db;
}

// ---------------------------------------------------------------------------------------------
// The trend page's routines of the control

void Marvent::SaveTrend(const QString& name)
{
    page<TrendPage>()->SaveTrend(name);
}

void Marvent::LoadTrend(const QString& name)
{
    page<TrendPage>()->LoadTrend(name);
}

QString Marvent::TrendFileName(const QString& name) const
{
    return trendrules::trendFileName(name);
}

bool Marvent::ApplyTypedCommentFirst()
{
    // Passes on whether the identification page settled the typed comment.
    return page<IdentificationPage>()->settleTypedComment();
}

void Marvent::ChangeTrendScale()
{
    page<TrendPage>()->ChangeTrendScale();
}

bool Marvent::bRelativeTrendValues() const
{
    return page<TrendPage>()->bRelativeTrendValues();
}

void Marvent::setbRelativeTrendValues(bool v)
{
    page<TrendPage>()->setbRelativeTrendValues(v);
}

int16_t Marvent::iSamplingRate() const
{
    return page<TrendPage>()->iSamplingRate();
}

void Marvent::setiSamplingRate(const QVariant& v)
{
    page<TrendPage>()->setiSamplingRate(v);
}

double Marvent::curveAuxLine1(int c) const
{
    return page<TrendPage>()->curveAuxLine1(c);
}

double Marvent::curveAuxLine2(int c) const
{
    return page<TrendPage>()->curveAuxLine2(c);
}

