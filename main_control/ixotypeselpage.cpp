// The Ixo breaker type selection: four filters (frame size, standard, poles, application) narrow
// the device database's types; "Set", a double click or Enter takes the selected type over. The
// chosen type lives in the control's module state, which the other Ixo pages read, and in the Ixo
// data layer's identification record, which the project files keep. A summary of seven lines
// describes the chosen type; the earth-fault module box says whether the breaker carries one.

#include "interfaces/devicelookup.h"
#include "main_control/controltexts.h"
#include "main_control/ixobreakerparampage.h"
#include "main_control/ixomotorpage.h"
#include "main_control/ixotypeselpage.h"
#include "main_control/main_controllog.h"
#include "main_control/marvent.h"
#include "main_control/pageframes.h"
#include "main_control/titlepages.h"
#include "platform/vb.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>

namespace {

const QString kUnknown = QStringLiteral("unknown");

// Enter in the type list takes the selected type over.
class EnterFilter : public QObject {
public:
    EnterFilter(QObject* parent, std::function<void()> onEnter) : QObject(parent), m_onEnter(std::move(onEnter)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                m_onEnter();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_onEnter;
};

} // namespace

IxoTypeSelPage::IxoTypeSelPage(Marvent& owner) : m(owner) {}

void IxoTypeSelPage::buildIxoTypeSelPage()
{
    QWidget* f = m.m_frames[kFrameIxoTypeSel];
    auto group = [](QWidget* parent, const QString& name, QRect r, int caption, int tip) {
        auto* g = new QGroupBox(parent);
        g->setObjectName(name);
        g->setGeometry(r);
        controltexts::bindTexts(g, caption, tip);
        return g;
    };
    auto option = [](QWidget* parent, const QString& name, QRect r, int caption, int tip) {
        auto* o = new QRadioButton(parent);
        o->setObjectName(name);
        o->setGeometry(r);
        controltexts::bindTexts(o, caption, tip);
        return o;
    };

    QGroupBox* frFilter = group(f, QStringLiteral("frFilter"), QRect(8, 24, 473, 176), 1, 480);
    QGroupBox* grpEB = group(frFilter, QStringLiteral("frEinsatzbereich"), QRect(8, 18, 206, 150), 270, 484);
    const std::array<int, 6> ebCaptions{0, 105, 0, 104, 134, 106};
    for (int i = 0; i < 6; ++i) {
        m_optEinsatzbereich[i] =
            option(grpEB, QStringLiteral("optEinsatzbereich_%1").arg(i), QRect(8, 20 + 21 * i, 192, 20), ebCaptions[i], 484);
        connect(m_optEinsatzbereich[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                optEinsatzbereich_Click(i);
        });
    }
    // The two plain function codes need no words.
    m_optEinsatzbereich[0]->setText(QStringLiteral("(-QJ)"));
    m_optEinsatzbereich[2]->setText(QStringLiteral("(-QP)"));

    QGroupBox* grpBG = group(frFilter, QStringLiteral("frBaugroesse"), QRect(222, 18, 116, 88), 271, 481);
    for (int i = 0; i < 3; ++i) {
        m_optBG[i] = option(grpBG, QStringLiteral("optBG_%1").arg(i + 1), QRect(8, 20 + 21 * i, 100, 20), 0, 481);
        m_optBG[i]->setText(QStringLiteral("Kyr %1").arg(i + 2));
        connect(m_optBG[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                optBG_Click(i + 1);
        });
    }
    QGroupBox* grpNorm = group(frFilter, QStringLiteral("frNorm"), QRect(346, 18, 119, 70), 272, 482);
    QGroupBox* grpPol = group(frFilter, QStringLiteral("frPolzahl"), QRect(346, 92, 119, 70), 273, 483);
    for (int i = 0; i < 2; ++i) {
        m_optNorm[i] = option(grpNorm, QStringLiteral("optNorm_%1").arg(i), QRect(8, 20 + 21 * i, 105, 20), 6 + i, 482);
        connect(m_optNorm[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                optNorm_Click(i);
        });
        m_optPol[i] = option(grpPol, QStringLiteral("optPol_%1").arg(i), QRect(8, 20 + 21 * i, 105, 20), 10 + i, 483);
        connect(m_optPol[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                optPol_Click(i);
        });
    }
    m_cmdDelete = new QPushButton(frFilter);
    m_cmdDelete->setObjectName(QStringLiteral("cmdDelete"));
    m_cmdDelete->setGeometry(222, 120, 116, 28);
    controltexts::bindTexts(m_cmdDelete, 4, 489);
    connect(m_cmdDelete, &QPushButton::clicked, this, [this] { cmdDelete_Click(); });

    auto* lblTypen = new QLabel(f);
    lblTypen->setObjectName(QStringLiteral("lblTypen"));
    lblTypen->setGeometry(8, 206, 230, 18);
    controltexts::bindTexts(lblTypen, 12, 0);
    m_lstTypen = new QListWidget(f);
    m_lstTypen->setObjectName(QStringLiteral("lstTypen"));
    m_lstTypen->setGeometry(8, 226, 230, 250);
    m_lstTypen->setSortingEnabled(true);
    controltexts::bindTexts(m_lstTypen, 0, 485);
    connect(m_lstTypen, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem*) { cmdSetNewType_Click(); });
    m_lstTypen->installEventFilter(new EnterFilter(m_lstTypen, [this] { cmdSetNewType_Click(); }));
    m_cmdSetNewType = new QPushButton(f);
    m_cmdSetNewType->setObjectName(QStringLiteral("cmdSetNewType"));
    m_cmdSetNewType->setGeometry(8, 484, 230, 28);
    controltexts::bindTexts(m_cmdSetNewType, 2, 488);
    connect(m_cmdSetNewType, &QPushButton::clicked, this, [this] { cmdSetNewType_Click(); });

    auto* lblSelected = new QLabel(f);
    lblSelected->setObjectName(QStringLiteral("lblSelectedType"));
    lblSelected->setGeometry(246, 206, 235, 18);
    controltexts::bindTexts(lblSelected, 3, 0);
    m_lstSelectedType = new QListWidget(f);
    m_lstSelectedType->setObjectName(QStringLiteral("lstSelectedType"));
    m_lstSelectedType->setGeometry(246, 226, 235, 160);
    m_lstSelectedType->setSelectionMode(QAbstractItemView::NoSelection);
    m_lstSelectedType->setFocusPolicy(Qt::NoFocus);
    {
        QPalette pal = m_lstSelectedType->palette();
        pal.setColor(QPalette::Base, pal.color(QPalette::Button));
        m_lstSelectedType->setPalette(pal);
    }
    controltexts::bindTexts(m_lstSelectedType, 0, 487);
    QGroupBox* grpModule = group(f, QStringLiteral("frElektronik"), QRect(246, 394, 235, 56), 274, 486);
    m_chkMitIdnModul = new QCheckBox(grpModule);
    m_chkMitIdnModul->setObjectName(QStringLiteral("chkMitIdnModul"));
    m_chkMitIdnModul->setGeometry(8, 24, 219, 20);
    m_chkMitIdnModul->setEnabled(false);
    controltexts::bindTexts(m_chkMitIdnModul, 13, 486);
    connect(m_chkMitIdnModul, &QCheckBox::clicked, this, [this](bool) { chkMitIdnModul_Click(); });
}

IDeviceLookup* IxoTypeSelPage::typeKyrInfo() const
{
    if (m.m_obDataLayer && m.m_obDataLayer->obKyrInfo())
        return m.m_obDataLayer->obKyrInfo();
    return m.m_obDataLayerIxo ? m.m_obDataLayerIxo->obKyrInfo() : nullptr;
}

void IxoTypeSelPage::clearOptions(const QList<QRadioButton*>& options)
{
    for (QRadioButton* o : options) {
        // Exclusive buttons cannot all be off; the change runs no handler.
        const QSignalBlocker quiet(o);
        o->setAutoExclusive(false);
        o->setChecked(false);
        o->setAutoExclusive(true);
    }
}

void IxoTypeSelPage::InitPageTypSelect()
{
    m.guarded(QStringLiteral("InitPageTypSelect"), [&] {
        if (m.m_bDebugMode)
            emit m.DebugPrint(QStringLiteral("Aufruf->InitPageTypSelect ListCount=") + QString::number(m_lstTypen->count()));
        clearOptions({m_optEinsatzbereich.begin(), m_optEinsatzbereich.end()});
        clearOptions({m_optBG.begin(), m_optBG.end()});
        clearOptions({m_optNorm.begin(), m_optNorm.end()});
        clearOptions({m_optPol.begin(), m_optPol.end()});
        m_iFilterBaugroesse = m_iFilterNorm = m_iFilterPole = m_iFilterEinsatzbereich = 0;
        if (!m.m_ixoType.name.isEmpty())
            return;
        m_lstSelectedType->clear();
        m_strNoTypeText = controltexts::GetText(111);
        m_lstSelectedType->addItem(m_strNoTypeText);
        m.m_ixoType.name = kUnknown;
        m.m_ixoType.selected = false;
        m.m_ixoType.listIndex = 0;
    });
}

void IxoTypeSelPage::optBG_Click(int index)
{
    m.guarded(QStringLiteral("optBG_Click"), [&] {
        m.trace(QStringLiteral("optBG_Click"));
        m_iFilterBaugroesse = index >= 1 && index <= 3 ? int16_t(index + 1) : 0;
        ixoFill_lstTypen(false);
    });
}

void IxoTypeSelPage::optNorm_Click(int index)
{
    m.guarded(QStringLiteral("optNorm_Click"), [&] {
        m.trace(QStringLiteral("optNorm_Click"));
        if (index == 0 && m_optNorm[0]->isChecked())
            m_iFilterNorm = 1;
        else if (index == 1 && m_optNorm[1]->isChecked())
            m_iFilterNorm = 2;
        else
            m_iFilterNorm = 0;
        ixoFill_lstTypen(false);
    });
}

void IxoTypeSelPage::optPol_Click(int index)
{
    m.guarded(QStringLiteral("optPol_Click"), [&] {
        m.trace(QStringLiteral("optPol_Click"));
        if (index == 0 && m_optPol[0]->isChecked())
            m_iFilterPole = 3;
        else if (index == 1 && m_optPol[1]->isChecked())
            m_iFilterPole = 4;
        else
            m_iFilterPole = 0;
        ixoFill_lstTypen(false);
    });
}

void IxoTypeSelPage::optEinsatzbereich_Click(int index)
{
    m.guarded(QStringLiteral("optEinsatzbereich_Click"), [&] {
        m.trace(QStringLiteral("optEinsatzbereich_Click"));
        m_iFilterEinsatzbereich = index >= 0 && index <= 5 ? int16_t(index + 1) : 0;
        ixoFill_lstTypen(false);
    });
}

IxoTypeSelPage::TypeFilterType IxoTypeSelPage::Get_FilterStrings() const
{
    TypeFilterType f;
    if (m_iFilterBaugroesse >= 2 && m_iFilterBaugroesse <= 4)
        f.Baugroesse = QString::number(m_iFilterBaugroesse);
    if (m_iFilterNorm == 1)
        f.Norm = QStringLiteral("IEC");
    else if (m_iFilterNorm == 2)
        f.Norm = QStringLiteral("UL/CSA");
    if (m_iFilterPole == 3 || m_iFilterPole == 4)
        f.Pole = QString::number(m_iFilterPole);
    static const std::array<const char*, 6> codes{"QJ", "QK", "QP", "QJX", "QW", "QPX"};
    if (m_iFilterEinsatzbereich >= 1 && m_iFilterEinsatzbereich <= 6)
        f.Einsatzbereich = QString::fromLatin1(codes[m_iFilterEinsatzbereich - 1]);
    return f;
}

bool IxoTypeSelPage::Check_Filter(const QString& device, const TypeFilterType& filter)
{
    IDeviceLookup& db = m.kyrInfo();
    const auto param = [&](const char* name) { return db.GetDevParam(device, QString::fromLatin1(name)); };
    bool ok = true;
    if (!filter.Baugroesse.isEmpty())
        ok = ok && param("Baugroesse") == filter.Baugroesse;
    if (!filter.Norm.isEmpty())
        ok = ok && param("Norm").startsWith(filter.Norm);
    if (!filter.Pole.isEmpty())
        ok = ok && param("Pole") == filter.Pole;
    if (!filter.Einsatzbereich.isEmpty())
        ok = ok && param("Einsatzbereich") == filter.Einsatzbereich;
    return ok;
}

void IxoTypeSelPage::ixoFill_lstTypen(bool bSelectLast)
{
    m.guarded(QStringLiteral("Fill_lstTypen"), [&] {
        if (m.m_bDebugMode)
            emit m.DebugPrint(QStringLiteral("Aufruf->Fill_lstTypen ListCount=") + QString::number(m_lstTypen->count()));
        m_lstTypen->clear();
        const TypeFilterType f = Get_FilterStrings();
        if (m.m_bDebugMode)
            emit m.DebugPrint(QStringLiteral("Filter: BG=") + f.Baugroesse + QStringLiteral("/Norm=") + f.Norm +
                            QStringLiteral("/Pole=") + f.Pole + QStringLiteral("/EB=") + f.Einsatzbereich);
        if (f.Baugroesse.isEmpty() && f.Norm.isEmpty() && f.Pole.isEmpty() && f.Einsatzbereich.isEmpty())
            m_lstTypen->addItem(m_strNoTypeText);
        if (m.m_obDataLayer && m.m_obDataLayer->obKyrInfo()) {
            for (const QString& name : m.kyrInfo().GetDevices()) {
                if (name != kUnknown && Check_Filter(name, f))
                    m_lstTypen->addItem(name);
            }
        }
        if (m_lstTypen->count() == 0)
            m_lstTypen->addItem(m_strNoTypeText);
        m_lstTypen->setCurrentRow(bSelectLast ? m_lstTypen->count() - 1 : 0);
        if (m.m_bDebugMode)
            emit m.DebugPrint(QStringLiteral("Aufruf->Fill_lstTypen ListCount=") + QString::number(m_lstTypen->count()));
    });
}

void IxoTypeSelPage::ixoUpdatePageTypSelect()
{
    m.guarded(QStringLiteral("UpdatePageTypSelect"), [&] {
        if (m.m_bDebugMode)
            emit m.DebugPrint(QStringLiteral("Aufruf->UpdatePageTypSelect ListCount=") +
                            QString::number(m_lstTypen->count()));
        if (m_lstTypen->count() == 0) {
            ixoFill_lstTypen(false);
            return;
        }
        QString shown;
        if (m.m_obDataLayerIxo && m.m_obDataLayerIxo->obKyrInfo())
            shown = m.m_obDataLayerIxo->obKyrInfo()->getLongTypeStr(m.m_ixoType.name, m_strKyrTypeFW);
        if (shown.isEmpty())
            shown = m.m_ixoType.name;
        m_lstTypen->setCurrentRow(0);
        const QString& wanted = m.m_ixoType.selected ? shown : m_strNoTypeText;
        for (int i = 0; i < m_lstTypen->count(); ++i) {
            if (m_lstTypen->item(i)->text() == wanted) {
                m_lstTypen->setCurrentRow(i);
                break;
            }
        }
    });
}

void IxoTypeSelPage::cmdSetNewType_Click()
{
    m.guarded(QStringLiteral("cmdSetNewType_Click"), [&] {
        const QListWidgetItem* item = m_lstTypen->currentItem();
        if (!item)
            return;
        m.m_ixoType.name = item->text();
        if (m.m_ixoType.name == m_strNoTypeText)
            m.m_ixoType.name = kUnknown;
        IDeviceLookup& db = m.ixoKyrInfo();
        m_strKyrTypeFW = db.getMaxFW(m.m_ixoType.name);
        db.SetTUVersion(m_strKyrTypeFW);
        // The list entry's firmware-range suffix is no part of the designation.
        const int suffix = m.m_ixoType.name.indexOf(QStringLiteral("  V"));
        if (suffix >= 0)
            m.m_ixoType.name = m.m_ixoType.name.left(suffix);
        ixoSet_NewKyrType();
        m.m_ixoPages->SaveAktIxoSettings();
        m.m_ixoLsParam->CheckIxoLabelsParam();
        m.m_ixoPages->AnzeigeAktualisieren();
        m.m_ixoLsParam->UpdatePageIxoLsParam();
        m.m_ixoMotor->Set_MotorstarterState();
    });
}

void IxoTypeSelPage::cmdDelete_Click()
{
    InitPageTypSelect();
    ixoFill_lstTypen(true);
}

void IxoTypeSelPage::ixoSet_NewKyrType()
{
    if (m.m_ixoType.name.isEmpty())
        return;
    m.guarded(QStringLiteral("Set_NewKyrType"), [&] {
        m.m_ixoType.selected = m.m_ixoType.name != kUnknown;
        SetStatus_chkMitIdnModul(m.m_ixoType.name, true, 255);
        ixoSet_lblKyrTyp(m.m_ixoType.selected);
        SetIxoDeviceData();
        fillSelectedTypeSummary();
    });
}

void IxoTypeSelPage::fillSelectedTypeSummary()
{
    m_lstSelectedType->clear();
    if (!m.m_ixoType.selected) {
        m_lstSelectedType->addItem(m_strNoTypeText);
        return;
    }
    IDeviceLookup* db = typeKyrInfo();
    const QString bg = db ? db->GetDevParam(m.m_ixoType.name, QStringLiteral("Baugroesse")) : QString();
    QString name;
    if (m.m_obDataLayerIxo && m.m_obDataLayerIxo->obKyrInfo())
        name = m.m_obDataLayerIxo->obKyrInfo()->getLongTypeStr(m.m_ixoType.name, m_strKyrTypeFW);
    m_lstSelectedType->addItem(name);
    m_lstSelectedType->addItem(Get_Auswahl(QStringLiteral("Baug"), bg));
    m_lstSelectedType->addItem(Get_Auswahl(QStringLiteral("Norm"), QString()));
    m_lstSelectedType->addItem(Get_Auswahl(QStringLiteral("Polz"), QString()));
    m_lstSelectedType->addItem(Get_Auswahl(QStringLiteral("Func"), QString()));
    m_lstSelectedType->addItem(QStringLiteral("In= ") + QString::number(m.m_ixoType.listIndex) + QStringLiteral(" A"));
    m_lstSelectedType->addItem(Get_Auswahl(QStringLiteral("NLei"), QString()));
}

QString IxoTypeSelPage::Get_Auswahl(const QString& strWhat, const QString& strValue)
{
    const QString& t = m.m_ixoType.name;
    const auto has = [&](const char* part) { return t.contains(QLatin1String(part)); };
    if (strWhat == QLatin1String("Baug")) {
        QString s = controltexts::GetText(120) + QLatin1Char(' ') + strValue;
        if (m_chkMitIdnModul->isChecked())
            s += QLatin1Char(' ') + controltexts::GetText(5);
        return s;
    }
    if (strWhat == QLatin1String("Norm"))
        return controltexts::GetText(has("-CNA") || has("-NA") ? 7 : 6);
    if (strWhat == QLatin1String("Polz"))
        return controltexts::GetText(has("-4") ? 11 : 10);
    if (strWhat == QLatin1String("Func")) {
        // The longer codes first: "-QJX" is no "-QJ" type, "-QPX" no "-QP" type.
        static const std::array<std::pair<const char*, int>, 6> functions{
            {{"-QJX", 550}, {"-QJ", 101}, {"-QK", 720}, {"-QW", 551}, {"-QPX", 552}, {"-QP", 721}}};
        for (const auto& [code, text] : functions)
            if (has(code))
                return controltexts::GetText(text);
        return QString();
    }
    if (strWhat == QLatin1String("NLei")) {
        if (!has("-4"))
            return QString();
        const int slash = t.indexOf(QLatin1Char('/'));
        if (slash < 0)
            return controltexts::GetText(110);
        return controltexts::GetText(vb::CInt(vb::CDbl(t.mid(slash + 1))) > 0 ? 109 : 108);
    }
    return QString();
}

void IxoTypeSelPage::SetStatus_chkMitIdnModul(const QString& strType, bool bSetValue, int iValue)
{
    m.guarded(QStringLiteral("SetStatus_chkMitIdnModul"), [&] {
        // Setting the box is no click of the user's: the caller writes the record itself.
        const QSignalBlocker quiet(m_chkMitIdnModul);
        // Without a device database no type is known to carry the module.
        IDeviceLookup* db = typeKyrInfo();
        if (db && !db->GetType(strType, QStringLiteral("Idn")).isEmpty()) {
            m_chkMitIdnModul->setEnabled(true);
            if (bSetValue && iValue != 255)
                m_chkMitIdnModul->setChecked(iValue != 0);
        } else {
            m_chkMitIdnModul->setEnabled(false);
            if (bSetValue)
                m_chkMitIdnModul->setChecked(false);
        }
    });
}

void IxoTypeSelPage::chkMitIdnModul_Click()
{
    m.guarded(QStringLiteral("chkMitIdnModul_Click"), [&] {
        if (m_lstSelectedType->count() >= 2) {
            IDeviceLookup* db = typeKyrInfo();
            const QString bg = db ? db->GetDevParam(m.m_ixoType.name, QStringLiteral("Baugroesse")) : QString();
            if (!bg.isEmpty() && vb::Val(bg) != 2) {
                m_lstSelectedType->item(1)->setText(Get_Auswahl(QStringLiteral("Baug"), bg));
            } else if (m_chkMitIdnModul->isChecked()) {
                // Frame size 2 carries no earth-fault module.
                const QSignalBlocker quiet(m_chkMitIdnModul);
                m_chkMitIdnModul->setChecked(false);
            }
        }
        SetIxoDeviceData();
        m.m_ixoLsParam->CheckIxoLabelsParam();
    });
}

void IxoTypeSelPage::SetIxoDeviceData()
{
    if (!m.m_obDataLayerIxo)
        return;
    m.guarded(QStringLiteral("SetIxoDeviceData"), [&] {
        IxoDeviceDataType d{};
        if (m.m_ixoType.selected) {
            m.m_ixoType.listIndex = Get_Nennstrom();
            IDeviceLookup& db = m.ixoKyrInfo();
            d.strBaugruppe = db.getLongTypeStr(m.m_ixoType.name, m_strKyrTypeFW);
            d.Baugroesse = vb::CInt(vb::CDbl(db.GetDevParam(m.m_ixoType.name, QStringLiteral("Baugroesse"))));
            d.bMitIdnModul = m_chkMitIdnModul->isChecked();
            d.Iu = m.m_ixoType.listIndex;
        }
        m.m_obDataLayerIxo->setDeviceData(d);
    });
}

int16_t IxoTypeSelPage::Get_Nennstrom()
{
    int16_t in = 0;
    if (!m.m_obDataLayer)
        return in;
    m.guarded(QStringLiteral("Get_Nennstrom"), [&] {
        const double v = vb::Val(m.kyrInfo().GetDevParam(m.m_ixoType.name, QStringLiteral("Nennstrom")));
        in = v > 0 ? vb::CInt(v) : 0;
    });
    return in;
}

void IxoTypeSelPage::ixoSet_lblKyrTyp(bool bVisible)
{
    m.guarded(QStringLiteral("Set_lblKyrTyp"), [&] {
        QString caption;
        if (bVisible)
            caption = m.ixoKyrInfo().getLongTypeStr(m.m_ixoType.name, m_strKyrTypeFW);
        for (int i : {0, 1, 7}) {
            m.m_titlePages->m_lblKyrTyp[i]->setText(caption);
            m.m_titlePages->m_lblKyrTyp[i]->setVisible(bVisible);
        }
    });
}

void IxoTypeSelPage::clearKyrType()
{
    if (!m.m_obDataLayerIxo)
        return;
    m.m_obDataLayerIxo->setDeviceData(IxoDeviceDataType{});
    ixoSet_KyrType();
    m.m_ixoLsParam->CheckIxoLabelsParam();
}

bool IxoTypeSelPage::ixoSet_KyrType()
{
    if (!m.m_obDataLayerIxo)
        return false;
    bool found = false;
    m.guarded(QStringLiteral("Set_KyrType"), [&] {
        const IxoDeviceDataType d = m.m_obDataLayerIxo->DeviceData();
        const int module = d.bMitIdnModul ? 1 : 0;
        if (!d.strBaugruppe.isEmpty()) {
            m.m_ixoType.selected = true;
            m.m_ixoType.name = d.strBaugruppe;
            IDeviceLookup& db = m.ixoKyrInfo();
            m_strKyrTypeFW = db.getMaxFW(m.m_ixoType.name);
            db.SetTUVersion(m_strKyrTypeFW);
            SetStatus_chkMitIdnModul(m.m_ixoType.name, true, module);
            m.m_ixoType.listIndex = Get_Nennstrom();
            fillSelectedTypeSummary();
            found = true;
            ixoSet_lblKyrTyp(true);
        } else {
            m.m_ixoType.name = kUnknown;
            SetStatus_chkMitIdnModul(kUnknown, true, module);
            m_lstSelectedType->clear();
            m_lstSelectedType->addItem(m_strNoTypeText);
            ixoSet_lblKyrTyp(false);
            m.m_ixoType.selected = false;
        }
    });
    return found;
}
