#include "app/frame/frmabout.h"

#include "app/frame/basglobalsandinits.h"
#include "app/frame/basregistry.h"
#include "app/frame/dialogcommon.h"
#include "app/frame/framestate.h"
#include "interfaces/devicelookup.h"
#include "platform/messageservice.h"
#include "platform/vb.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {
QString shownMax(const QString& max)
{
    // Only the first four characters are kept, followed by 'x'. For example, "1.2.7" gives
    // "1.2.x".
    return max.endsWith(QLatin1Char('7')) ? max.left(4) + QStringLiteral("x") : max;
}

bool isRealVersion(const QString& v)
{
    // An empty string and "0.0.0" both mean that no version is known.
    return !v.isEmpty() && v != QLatin1String("0.0.0");
}

QString range(const QString& min, const QString& max)
{
    QString out = QStringLiteral("V") + min;
    // For example, min "1.0.0" with max "1.2.7" gives "V1.0.0 - V1.2.x". A max equal to min, or a
    // max that is not a real version, gives just "V1.0.0".
    if (isRealVersion(max) && max != min)
        out += QStringLiteral(" - V") + shownMax(max);
    return out;
}

const QString kFour(4, QLatin1Char(' '));
} // namespace

QString Get_ZeileMinMaxVersFW(const QString& prefix, const QString& minVersion, const QString& maxVersion,
                              const QString& minVersion2, const QString& maxVersion2)
{
    QString line = prefix;
    if (isRealVersion(minVersion)) {
        line += kFour + range(minVersion, maxVersion);
        line += prefix == QLatin1String("Ixo:") ? QString(7, QLatin1Char(' ')) : kFour + QStringLiteral("(IEC)");
    }
    // The second range is appended even when the first was left out, so a line can hold only a
    // UL/CSA range after the prefix.
    if (isRealVersion(minVersion2))
        line += QString(14, QLatin1Char(' ')) + range(minVersion2, maxVersion2) + kFour + QStringLiteral("(UL/CSA)");
    return line;
}

frmAbout::frmAbout(IDeviceLookup* devices, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAbout"));
    MakeFixedDialog(this, true);

    // Both picture labels stay in the layout, but only the one whose index matches the model's
    // picture index is visible.
    const int picture = PictureIndexForModel(frmMain().Model());
    auto* pictures = new QVBoxLayout;
    for (int i = 0; i < 2; ++i) {
        m_images[i] = new QLabel(this);
        m_images[i]->setTextFormat(Qt::PlainText);
        m_images[i]->setObjectName(QStringLiteral("Image1_%1").arg(i));
        m_images[i]->setPixmap(BrandPicture(i, QSize(160, 160)));
        m_images[i]->setVisible(i == picture);
        pictures->addWidget(m_images[i]);
    }
    pictures->addStretch();

    const auto label = [this](const QString& name) {
        auto* l = new QLabel(this);
        l->setTextFormat(Qt::PlainText);
        l->setObjectName(name);
        return l;
    };
    m_title = label(QStringLiteral("lblTitle"));
    QFont bold = m_title->font();
    bold.setBold(true);
    // The title uses the label's own font, made bold and 1.3 times larger.
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    m_title->setFont(bold);
    m_description = label(QStringLiteral("lblDescription"));
    m_description->setWordWrap(true);
    for (int i = 0; i < 4; ++i)
        m_address[i] = label(QStringLiteral("lblAddress_%1").arg(i));
    for (int i = 0; i < 3; ++i)
        m_phone[i] = label(QStringLiteral("lblPhone_%1").arg(i));
    // Labels 1 and 2 are styled as links and send their events to eventFilter. Label 0 stays plain
    // text.
    for (int i = 1; i < 3; ++i) {
        m_phone[i]->setStyleSheet(QStringLiteral("color: #0645ad; text-decoration: underline;"));
        m_phone[i]->setCursor(Qt::PointingHandCursor);
        m_phone[i]->installEventFilter(this);
    }
    for (int i = 0; i < 2; ++i)
        m_copyright[i] = label(QStringLiteral("lblCopyright_%1").arg(i));
    m_firmware = new QListWidget(this);
    m_firmware->setObjectName(QStringLiteral("lstFirmware"));
    // The firmware lines are padded with blanks, and the blanks line up as columns only in a
    // fixed-width font.
    QFont fixed(QStringLiteral("Monospace"));
    fixed.setStyleHint(QFont::TypeWriter);
    m_firmware->setFont(fixed);
    m_ok = MakeCaptionButton(this, 48, QStringLiteral("cmdOK"), true);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* text = new QVBoxLayout;
    text->addWidget(m_title);
    text->addWidget(m_description);
    for (QLabel* l : m_address)
        text->addWidget(l);
    for (QLabel* l : m_phone)
        text->addWidget(l);
    text->addWidget(m_firmware);
    for (QLabel* l : m_copyright)
        text->addWidget(l);
    auto* grid = new QGridLayout(this);
    grid->addLayout(pictures, 0, 0);
    grid->addLayout(text, 0, 1);
    grid->addWidget(m_ok, 1, 1, Qt::AlignRight);

    // Load: texts, then the firmware list.
    setWindowTitle(GetResText(43).remove(QLatin1Char('_')) + QStringLiteral("..."));
    m_title->setText(ProgramTitle() + QStringLiteral(" ") + GetVersionString(1));
    m_description->setText(GetResText(120));
    // Each model has its own block of ten texts in object "About". For example, model 2 reads
    // address texts 52 to 55 and phone texts 56, 58 and 59.
    const int base = frmMain().Model() * 10;
    for (int i = 0; i < 4; ++i)
        m_address[i]->setText(GetResText(base + 32 + i, QStringLiteral("About")));
    const int phoneTexts[3] = {36, 38, 39};
    for (int i = 0; i < 3; ++i)
        m_phone[i]->setText(GetResText(base + phoneTexts[i], QStringLiteral("About")));
    m_copyright[0]->setText(GetCopyright());
    m_copyright[1]->setText(GetResText(302));
    fillFirmwareList(devices);
    // Fitting measures the rows that are present, so it must come after the list is filled.
    fitFirmwareList();
    // The box is at least 620 pixels wide. Its height follows the layout's size hint, which now
    // includes the fixed list height.
    resize(qMax(620, sizeHint().width()), sizeHint().height());
}

void frmAbout::fitFirmwareList()
{
    // Wide enough for the longest line and tall enough for every line: nothing to scroll.
    int width = 0;
    int height = 0;
    // The width is the widest row. The height sums every row's height plus the list spacing
    // between rows.
    for (int row = 0; row < m_firmware->count(); ++row) {
        const QSize line = m_firmware->sizeHintForIndex(m_firmware->model()->index(row, 0));
        width = qMax(width, line.width());
        height += line.height() + m_firmware->spacing();
    }
    const int frame = 2 * m_firmware->frameWidth();
    const int margin = m_firmware->fontMetrics().horizontalAdvance(QStringLiteral("  "));
    m_firmware->setMinimumWidth(width + frame + margin);
    // One extra spacing is added below the last row. The fixed height keeps the list from
    // scrolling and from stretching with the box.
    m_firmware->setFixedHeight(height + frame + m_firmware->spacing());
}

void frmAbout::fillFirmwareList(IDeviceLookup* devices)
{
    // The header line is added before the try, so it appears even when the lookup fails.
    m_firmware->addItem(kFour + GetResText(308));
    try {
        // A missing lookup is raised as a VbError so it reaches the same message as a failing
        // lookup call. The list then keeps only the lines added so far.
        if (!devices)
            throw vb::VbError::standard(vb::ErrObjectVariableNotSet);
        struct Frame { const char* prefix; const char* iec; const char* ul; };
        static const Frame frames[] = {
            {"Kyr2:", "BG2", "BG2NA"}, {"Kyr3:", "BG3", "BG3NA"}, {"Kyr4:", "BG4", "BG4NA"}};
        // Each frame gives one line, with the range of its IEC entry first and that of its NA
        // entry second.
        for (const Frame& f : frames) {
            const QString iec = QString::fromLatin1(f.iec);
            const QString ul = QString::fromLatin1(f.ul);
            m_firmware->addItem(kFour
                                + Get_ZeileMinMaxVersFW(QString::fromLatin1(f.prefix), devices->GetMinVersion(iec),
                                                        devices->GetMaxVersion(iec), devices->GetMinVersion(ul),
                                                        devices->GetMaxVersion(ul)));
        }
        const QString ixo = QStringLiteral("Ixo");
        const QString line = Get_ZeileMinMaxVersFW(QStringLiteral("Ixo:"), devices->GetMinVersion(ixo),
                                                   devices->GetMaxVersion(ixo), QString(), QString());
        // The Ixo line has no second range. Instead, text 309 and "V" with the lookup's file
        // version follow after fourteen blanks.
        m_firmware->addItem(QString(7, QLatin1Char(' ')) + line + QString(14, QLatin1Char(' ')) + GetResText(309)
                            + QStringLiteral(" ") + QStringLiteral("V") + devices->GetFileVersion());
    } catch (const vb::VbError& e) {
        MessageService::instance().showError(QStringLiteral("Form_Load"), e.number(), e.description());
    }
}

void frmAbout::lblPhone_Click(int index)
{
    // Only labels 1 and 2 are links, so any other index does nothing.
    if (index != 1 && index != 2)
        return;
    QString target = m_phone[index]->text();
    // The mail label's text becomes a mailto address with the percent-encoded title as subject.
    // For example, title "A B" gives "?subject=A%20B".
    if (index == 1)
        target = QStringLiteral("mailto:") + target + QStringLiteral("?subject=")
            + QString::fromLatin1(QUrl::toPercentEncoding(m_title->text()));
    qint32 number = 0;
    QString message;
    // A failed open is reported only when GShell set a non-zero error number. The message shows
    // that number in brackets before GShell's text.
    if (!GShell(target, number, message, 10, QString(), QString(), QStringLiteral("open")) && number != 0)
        MsgBox(QStringLiteral("(") + QString::number(number) + QStringLiteral(") ") + message, vb::vbCritical,
               windowTitle());
}

bool frmAbout::eventFilter(QObject* watched, QEvent* event)
{
    // Only a left-button release on a link label counts as a click. The event is then still passed
    // to QDialog::eventFilter.
    if (event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        for (int i = 1; i < 3; ++i)
            if (watched == m_phone[i])
                lblPhone_Click(i);
    }
    return QDialog::eventFilter(watched, event);
}
