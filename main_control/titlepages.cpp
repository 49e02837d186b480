// The title pages and the type labels: built on the control's frames, the titles bound to their
// texts; the program information is set by the host.

#include "main_control/titlepages.h"

#include "main_control/controltexts.h"
#include "main_control/pageevents.h"
#include "main_control/pageframes.h"
#include "main_control/titlepictures.h"
#include "platform/twips.h"
#include "platform/vb.h"

#include <QGroupBox>
#include <QLabel>
#include <QPalette>
#include <QWidget>

namespace {

// The rows whose frames carry a type label, by label index. The trend page's (index 8) is its own.
constexpr std::array<PageRow, 8> kTypeLabelRow{
    PageRow::IxoBreakerParams, PageRow::IxoMotor,          PageRow::Settings,    PageRow::LiveData,
    PageRow::Currents,         PageRow::DiagnosisOverview, PageRow::FirstRecord, PageRow::IxoSettings};

} // namespace

// The handlers use the type labels that buildTitlePages makes, so the pages must be built before
// either signal arrives.
TitlePages::TitlePages(PageContext& ctx) : m_ctx(ctx)
{
    connect(&ctx.events(), &PageEvents::breakerTypeShown, this, &TitlePages::showBreakerType);
    connect(&ctx.events(), &PageEvents::ixoTypeLabelChanged, this, &TitlePages::showIxoType);
}

void TitlePages::buildTitlePages()
{
    // Breaker title page.
    QFont titleFont = m_ctx.controlWidget()->font();
    // The title font is the control's font, 8 points larger and bold; for example, a 9-point
    // control font gives a 17-point title.
    titleFont.setPointSize(titleFont.pointSize() + 8);
    titleFont.setBold(true);
    auto makeLabel = [](QWidget* parent, const QString& name, const QRect& geometry) {
        auto* label = new QLabel(parent);
        label->setTextFormat(Qt::PlainText);
        label->setObjectName(name);
        label->setGeometry(geometry);
        label->setWordWrap(true);
        return label;
    };
    auto setTextColour = [](QLabel* label, const QColor& colour) {
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, colour);
        label->setPalette(p);
    };
    // The back label is made first and sits 2 pixels right and 2 pixels below the front one, in a
    // lighter colour. Qt stacks later siblings on top, so the front label covers it and the back
    // label shows as a shadow.
    auto makeTitle = [&](QWidget* parent, const QString& back, const QString& front, int y, QLabel** backOut,
                         QLabel** frontOut) {
        *backOut = makeLabel(parent, back, QRect(22, y + 2, 440, 40));
        (*backOut)->setFont(titleFont);
        setTextColour(*backOut, QColor(0x9a, 0xa7, 0xb8));
        *frontOut = makeLabel(parent, front, QRect(20, y, 440, 40));
        (*frontOut)->setFont(titleFont);
        setTextColour(*frontOut, QColor(0x12, 0x36, 0x6b));
    };
    QWidget* breakerPage = m_ctx.frame(PageRow::BreakerTitle);
    makeTitle(breakerPage, QStringLiteral("lblKyrTitelBack"), QStringLiteral("lblKyrTitelFront"), 60,
              &m_lblKyrTitelBack, &m_lblKyrTitelFront);
    auto makePicture = [&](QWidget* parent, const QString& name, const QRect& geometry,
                           titlepictures::Picture::Kind kind) {
        auto* picture = new titlepictures::Picture(kind, parent);
        picture->setObjectName(name);
        picture->setGeometry(geometry);
        return picture;
    };
    makePicture(breakerPage, QStringLiteral("imgKyrTitle"), QRect(20, 115, 449, 310), titlepictures::Picture::Breaker);
    // Only slots 0 and 3 (breaker page) and 5 and 8 (Ixo page) of m_lblProgInfo are filled here;
    // ProgInfo writes the same name and build to each pair.
    m_lblProgInfo[0] = makeLabel(breakerPage, QStringLiteral("lblProgInfo_0"), QRect(20, 440, 440, 20));
    m_lblProgInfo[3] = makeLabel(breakerPage, QStringLiteral("lblProgInfo_3"), QRect(20, 465, 440, 20));

    // Interface-device title page.
    QWidget* ixoPage = m_ctx.frame(PageRow::IxoTitle);
    makeTitle(ixoPage, QStringLiteral("lblIxoTitleBack_0"), QStringLiteral("lblIxoTitleFront_0"), 60,
              &m_lblIxoTitleBack[0], &m_lblIxoTitleFront[0]);
    m_lblIxoTitleBack[1] = makeLabel(ixoPage, QStringLiteral("lblIxoTitleBack_1"), QRect(22, 132, 440, 30));
    for (int i = 1; i <= 4; ++i)
        m_lblIxoTitleFront[i] = makeLabel(ixoPage, QStringLiteral("lblIxoTitleFront_%1").arg(i),
                                          QRect(20, 100 + 30 * i, 440, 30));
    makePicture(ixoPage, QStringLiteral("imgIxoTitle"), QRect(20, 262, 449, 170), titlepictures::Picture::Ixo);
    m_lblProgInfo[5] = makeLabel(ixoPage, QStringLiteral("lblProgInfo_5"), QRect(20, 440, 440, 20));
    m_lblProgInfo[8] = makeLabel(ixoPage, QStringLiteral("lblProgInfo_8"), QRect(20, 465, 440, 20));

    // Type labels of the breaker and the Ixo pages; hidden at start.
    for (int i = 0; i < int(kTypeLabelRow.size()); ++i) {
        // Each label index i goes on the frame of kTypeLabelRow[i]. This is the same twips
        // rectangle as the trend page's own label, so all the headings line up.
        m_lblKyrTyp[i] = makeLabel(m_ctx.frame(kTypeLabelRow[i]), QStringLiteral("lblKyrTyp_%1").arg(i),
                                   QRect(twips::toPixels(2500), 0, twips::toPixels(4700), twips::toPixels(255)));
        m_lblKyrTyp[i]->setVisible(false);
    }

    // Front and back labels get the same text, so the shadow always matches the title above it.
    for (QLabel* l : {m_lblKyrTitelFront, m_lblKyrTitelBack})
        controltexts::bindTexts(l, 19, 0);
    for (QLabel* l : {m_lblIxoTitleFront[0], m_lblIxoTitleBack[0]})
        controltexts::bindTexts(l, 20, 0);
}

void TitlePages::ProgInfo(const QString& strInfo, const QString& strSeparator)
{
    m_ctx.guarded(QStringLiteral("ProgInfo"), [&] {
        if (strSeparator.isEmpty())
            return;
        // A pos1 of -1 (no separator) or 0 (empty first field) both fail the test below.
        const int pos1 = strInfo.indexOf(strSeparator);  // 0-based: a non-empty field 1 has pos1 >= 1
        if (pos1 < 1)
            return;
        // If there is no second separator, there are fewer than three fields, and nothing changes.
        const int pos2 = strInfo.indexOf(strSeparator, pos1 + 1);
        if (pos2 < 0)
            return;
        // For example, "Kestavo 1.0 - Build 42;x;y" with ";" gives pos1 22, and head is "Kestavo
        // 1.0 - Build 42".
        QString head = strInfo.left(pos1);
        // In the example, b is 14. A b of 0 would leave no character before "Build", and -1 means
        // "Build" is missing.
        const int b = head.indexOf(QStringLiteral("Build"));
        // "Build" must stand after at least one character, with a "-" before it.
        if (b < 1)
            throw vb::VbError::standard(vb::ErrInvalidProcedureCall);
        // The build starts one character before "Build", here " Build 42", leading space included.
        const QString build = head.mid(b - 1);
        // The search runs backwards from b, so it finds the last "-" before "Build"; in the
        // example this is index 12.
        const int dash = head.lastIndexOf(QLatin1Char('-'), b);
        if (dash < 0)
            throw vb::VbError::standard(vb::ErrInvalidProcedureCall);
        head = head.left(dash);
        // Only trailing spaces are removed, so "Kestavo 1.0 " becomes "Kestavo 1.0".
        while (head.endsWith(QLatin1Char(' ')))
            head.chop(1);
        m_lblProgInfo[0]->setText(head);
        m_lblProgInfo[5]->setText(head);
        m_lblProgInfo[3]->setText(build);
        m_lblProgInfo[8]->setText(build);
    });
}

void TitlePages::showBreakerType(const QString& type, bool present)
{
    // Indices 2 to 6 are the Settings, LiveData, Currents, DiagnosisOverview and FirstRecord
    // frames. Hiding leaves their text unchanged, so only a shown type rewrites it.
    for (int i : {2, 3, 4, 5, 6}) {
        if (present && m_lblKyrTyp[i]->text() != type)
            m_lblKyrTyp[i]->setText(type);
        m_lblKyrTyp[i]->setVisible(present);
    }
}

void TitlePages::showIxoType(const QString& caption, bool visible)
{
    // Indices 0, 1 and 7 are the IxoBreakerParams, IxoMotor and IxoSettings frames. Unlike the
    // breaker labels, these take the caption even while hidden.
    for (int i : {0, 1, 7}) {
        m_lblKyrTyp[i]->setText(caption);
        m_lblKyrTyp[i]->setVisible(visible);
    }
}
