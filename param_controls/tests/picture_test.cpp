// Pictures of the controls: the drawn bars have the heights their settings give, and in the
// gallery of all eight controls in typical states no part is cut off or spills over its control.

#include "gallery.h"

#include "param_controls/ixoircontrol.h"
#include "param_controls/ixoparamcontrol.h"
#include "param_controls/kyri2tcontrol.h"
#include "param_controls/kyrircontrol.h"
#include "param_controls/kyrparamcontrol.h"
#include "param_controls/kyrparamvalcontrol.h"
#include "param_controls/kyrstromcontrol.h"
#include "param_controls/kyrstromvalcontrol.h"

#include <QDir>
#include <QLabel>
#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Rows of one pixel column that have exactly this colour: count, first and last.
struct PixelRun {
    int count = 0;
    int first = -1;
    int last = -1;
};

PixelRun column(const QImage& image, int x, const QColor& colour)
{
    PixelRun r;
    for (int y = 0; y < image.height(); ++y) {
        if (image.pixelColor(x, y).rgb() == colour.rgb()) {
            ++r.count;
            if (r.first < 0)
                r.first = y;
            r.last = y;
        }
    }
    return r;
}

QImage picture(QWidget& w) { return w.grab().toImage(); }

TEST(PelmoraPictures, IxoBarsHaveTheHeightsOfTheirIndices)
{
    const int barX = 405 / 15;  // the bar's left pixel column
    IxoIrControl ir;
    ir.Set_ParamValue(12);  // 1956 twips from 989 to 2945
    PixelRun solid = column(picture(ir), barX, IxoSliderControl::barColour());
    EXPECT_EQ(solid.count, 130);
    EXPECT_EQ(solid.first, 66);
    EXPECT_EQ(solid.last, 195);
    // Every row of the solid bar is filled across its width.
    EXPECT_EQ(column(picture(ir), barX + 2, IxoSliderControl::barColour()).count, 130);

    ir.Set_ParamValue(0);
    EXPECT_EQ(column(picture(ir), barX, IxoSliderControl::barColour()).count, 0);

    ir.Set_ParamValue(15);  // "n.def.": the full scale, cross-hatched
    const QImage hatched = picture(ir);
    PixelRun edge = column(hatched, barX, IxoSliderControl::barColour());
    EXPECT_EQ(edge.first, 55);
    EXPECT_EQ(edge.last, 195);
    EXPECT_EQ(edge.count, 141);
    PixelRun inside = column(hatched, barX + 2, IxoSliderControl::barColour());
    EXPECT_GT(inside.count, 10);
    EXPECT_LT(inside.count, 141);

    IxoParamControl param;
    param.Set_ParamValue(8);  // 1888 twips from 1057
    PixelRun p = column(picture(param), barX, IxoSliderControl::barColour());
    EXPECT_EQ(p.count, 126);
    EXPECT_EQ(p.first, 70);
    EXPECT_EQ(p.last, 195);
}

TEST(PelmoraPictures, StepBarsFillInProportionToTheirStep)
{
    // The bars' wells are 146 pixels high with 144 inside the border.
    const int barX = 645 / 15 + 11;
    KyrIrControl ir;
    ir.Set_ParamValue(6, QStringLiteral("600 A"));
    PixelRun half = column(picture(ir), barX, pelmora::StepBar::fillColour());
    EXPECT_EQ(half.count, 72);
    EXPECT_EQ(half.last, 53 + 144);
    ir.Set_ParamValue(12, QStringLiteral("1000 A"));
    EXPECT_EQ(column(picture(ir), barX, pelmora::StepBar::fillColour()).count, 144);

    KyrParamControl param;
    param.Init_Param(QStringLiteral("Ii"));
    param.Set_ParamValue(3, QStringLiteral("4 x In"));
    EXPECT_EQ(column(picture(param), barX, pelmora::StepBar::fillColour()).count, 54);
}

TEST(PelmoraPictures, CurrentBarAndOverloadArrow)
{
    const int barX = 660 / 15 + 11;
    const int arrowX = 1065 / 15 + 11;
    KyrStromControl ctl;
    ctl.Set_Value(37.9f, 100.0f);  // bar 37 of 150
    QImage img = picture(ctl);
    EXPECT_EQ(column(img, barX, pelmora::StepBar::fillColour()).count, 36);
    EXPECT_EQ(column(img, arrowX, pelmora::OverloadArrow::arrowColour()).count, 0);

    ctl.Set_Value(150.5f, 632.0f);
    img = picture(ctl);
    EXPECT_EQ(column(img, barX, pelmora::StepBar::fillColour()).count, 144);
    EXPECT_GT(column(img, arrowX, pelmora::OverloadArrow::arrowColour()).count, 15);

    // Disabled (a current last known): bar and arrow in the grey of the disabled labels.
    ctl.setEnabled(false);
    img = picture(ctl);
    const QColor grey = ctl.palette().color(QPalette::Disabled, QPalette::WindowText);
    EXPECT_EQ(column(img, barX, pelmora::StepBar::fillColour()).count, 0);
    EXPECT_GE(column(img, barX, grey).count, 144);
    EXPECT_EQ(column(img, arrowX, pelmora::OverloadArrow::arrowColour()).count, 0);
    EXPECT_GT(column(img, arrowX, grey).count, 15);
    ctl.setEnabled(true);

    ctl.Set_Value(-1.0f, 0.0f);
    img = picture(ctl);
    EXPECT_EQ(column(img, barX, pelmora::StepBar::fillColour()).count, 0);
    EXPECT_EQ(column(img, arrowX, pelmora::OverloadArrow::arrowColour()).count, 0);
}

// The controls of the gallery, each in a typical state.
std::vector<pelmora::ParamControlBase*> galleryControls(QWidget& gallery)
{
    std::vector<pelmora::ParamControlBase*> out;
    for (pelmora::ParamControlBase* c : gallery.findChildren<pelmora::ParamControlBase*>())
        out.push_back(c);
    return out;
}

std::string nameOf(const QWidget* w)
{
    return (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName()).toStdString();
}

TEST(PelmoraPictures, EveryShownPartLiesInsideItsControl)
{
    std::unique_ptr<QWidget> gallery = pelmora_test::buildGallery();
    const std::vector<pelmora::ParamControlBase*> controls = galleryControls(*gallery);
    ASSERT_EQ(controls.size(), 14u);
    for (pelmora::ParamControlBase* control : controls) {
        SCOPED_TRACE(nameOf(control));
        for (QWidget* w : control->findChildren<QWidget*>()) {
            if (!w->isVisibleTo(control))
                continue;
            // A part beyond its parent's edge is cut off; beyond the control's, it overlaps the
            // neighbouring control on a page.
            EXPECT_TRUE(w->parentWidget()->rect().contains(w->geometry())) << nameOf(w) << " in " << nameOf(w->parentWidget());
            EXPECT_TRUE(control->rect().contains(QRect(w->mapTo(control, QPoint(0, 0)), w->size()))) << nameOf(w);
        }
    }
}

TEST(PelmoraPictures, GalleryLabelsShowTheirWholeText)
{
    std::unique_ptr<QWidget> gallery = pelmora_test::buildGallery();
    for (pelmora::ParamControlBase* control : galleryControls(*gallery)) {
        SCOPED_TRACE(nameOf(control));
        for (QLabel* l : control->findChildren<QLabel*>()) {
            if (!l->isVisibleTo(control) || l->text().isEmpty())
                continue;
            EXPECT_GE(l->contentsRect().width(), l->fontMetrics().horizontalAdvance(l->text()))
                << nameOf(l) << " \"" << l->text().toStdString() << "\"";
        }
    }
    // The picture, for a look: build/param_controls/tests/pelmora_gallery.png.
    const QString path = QDir(QStringLiteral(PARAM_CONTROLS_GALLERY_DIR)).filePath(QStringLiteral("pelmora_gallery.png"));
    EXPECT_TRUE(gallery->grab().save(path));
}

} // namespace
