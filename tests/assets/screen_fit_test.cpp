// The real HUD and world labels on phone screens, portrait and landscape, with and without a
// notch: nothing drawn under the insets, every touch target big enough for a thumb, every label
// legible and whole on screen.
#include "apps/floe/driver.hpp"
#include "game/economy/UpgradePanel.hpp"
#include "game/feel/SettingsPanel.hpp"
#include "game/ui/InGamePanel.hpp"
#include "game/ui/UIController.hpp"
#include "tests/assets/assets_fixture.hpp"

namespace floe::assets_test {
namespace {

struct Phone {
    const char* name;
    Vec2 css;        // CSS px
    float ratio;     // framebuffer px per CSS px
    Vec4 insetsCss;  // top, right, bottom, left
};

// 44 CSS px is the smallest target a thumb hits reliably; 12 CSS px the smallest legible text.
constexpr float kTouchCss = 44;
constexpr float kTextCss = 12;
constexpr float kSlackPixels = 0.5f;

const Phone kPhones[] = {
    {"360x640", {360, 640}, 3, {0, 0, 0, 0}},
    {"390x844 with a notch", {390, 844}, 3, {47, 0, 34, 0}},
    {"360x800 at ratio 2", {360, 800}, 2, {24, 0, 0, 0}},
    {"640x360 landscape", {640, 360}, 3, {0, 0, 0, 0}},
    {"844x390 landscape with a notch", {844, 390}, 3, {0, 47, 21, 47}},
};

bool Inside(const ScreenRect& r, const ScreenRect& area) {
    return r.min.x >= area.min.x - kSlackPixels && r.min.y >= area.min.y - kSlackPixels &&
           r.max.x <= area.max.x + kSlackPixels && r.max.y <= area.max.y + kSlackPixels;
}

std::string Describe(const ScreenRect& r) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "[%.0f, %.0f .. %.0f, %.0f]", r.min.x, r.min.y, r.max.x,
                  r.max.y);
    return buf;
}

bool IgnoresSafeArea(const GameObject& go) {
    for (const Transform* t = &go.transform(); t; t = t->parent())
        if (const UIRect* r = t->gameObject().GetComponent<UIRect>(); r && r->ignoreSafeArea)
            return true;
    return false;
}

class ScreenFitTest : public AssetsTest {
  protected:
    static void UsePhone(const Phone& p) {
        const Vec4 i = p.insetsCss * p.ratio;
        Input::SetScreenSize(p.css * p.ratio, {i.w, i.x}, {i.y, i.z});
    }

    static ScreenRect SafeArea() { return {Input::safeAreaMin(), Input::safeAreaMax()}; }

    // Every label on screen is legible and whole inside the safe area.
    void ExpectLabelsFit(const Phone& phone, const std::string& moment) {
        for (const ScreenLabel& l : LabelsOnScreen(world)) {
            SCOPED_TRACE(phone.name + std::string(", ") + moment + ": " +
                         l.text->gameObject().Path() + " \"" + l.shown + "\"");
            EXPECT_GE(l.lineHeightPixels + kSlackPixels, kTextCss * phone.ratio);
            // Boards painted in the world may sit at the edge; the rest stays whole inside, and
            // world labels clear of the HUD's top row.
            bool mustStayInside = !l.world || (l.text->billboard && l.text->keepOnScreen);
            ScreenRect area = l.world ? WorldLabelBounds(world) : SafeArea();
            if (mustStayInside) {
                EXPECT_TRUE(Inside(l.rect, area))
                    << Describe(l.rect) << " outside " << Describe(area);
            }
        }
    }
};

TEST_F(ScreenFitTest, HudStaysInsideTheSafeAreaWithThumbSizedTargetsAndWholeLegibleText) {
    BootIntoBase();
    InGamePanel* panel = UIController::instance->inGamePanel.Get();
    ASSERT_TRUE(panel);
    // Everything the HUD can show at once: both counters with long numbers, the upgrade cards
    // and the settings card over them.
    panel->UpdateMaterialCountTxt(88888, true, GameController::MaterialTypes::None);
    panel->UpdateMaterialCountTxt(888, false, GameController::MaterialTypes::Wood);
    panel->upgradePanel->gameObject().SetActive(true);
    Frames(2);
    ASSERT_GE(world.FindObjectsOfType<Button>().size(), 4u);  // the gear and three cards
    ASSERT_EQ(world.FindObjectsOfType<SettingsPanel>().size(), 1u);
    SettingsPanel* settings = world.FindObjectsOfType<SettingsPanel>().front();

    for (const Phone& phone : kPhones) {
        SCOPED_TRACE(phone.name);
        UsePhone(phone);
        for (bool settingsOpen : {false, true}) {
            if (settingsOpen) settings->OpenPanel();
            std::vector<Button*> buttons = world.FindObjectsOfType<Button>();
            if (settingsOpen) {
                EXPECT_GT(buttons.size(), 4u);
            }
            for (Button* b : buttons) {
                Vec2 size = b->GetComponent<UIRect>()->screenRect().size();
                EXPECT_GE(std::min(size.x, size.y) + kSlackPixels, kTouchCss * phone.ratio)
                    << b->gameObject().Path() << " is " << size.x / phone.ratio << "x"
                    << size.y / phone.ratio << " CSS px";
            }
            std::vector<UiDrawItem> items;
            CollectScreenUi(world, items);
            for (const UiDrawItem& item : items) {
                const Component* c = item.image ? static_cast<const Component*>(item.image)
                                                : static_cast<const Component*>(item.text);
                if (IgnoresSafeArea(c->gameObject())) continue;
                if (item.image && item.image->color.a <= 0) continue;
                EXPECT_TRUE(Inside(item.rect, SafeArea()))
                    << c->gameObject().Path() << " at " << Describe(item.rect) << " outside "
                    << Describe(SafeArea());
            }
            ExpectLabelsFit(phone, settingsOpen ? "settings open" : "upgrade panel open");
            // A label wider than its own box reads as cut off.
            for (const ScreenLabel& l : LabelsOnScreen(world)) {
                if (l.world) continue;
                ScreenRect box = l.text->GetComponent<UIRect>()->screenRect();
                EXPECT_LE(l.rect.size().x, box.size().x + kSlackPixels)
                    << l.text->gameObject().Path() << " \"" << l.shown << "\"";
            }
            if (settingsOpen) settings->ClosePanel();
        }
    }
}

TEST_F(ScreenFitTest, TutorialHintsStayWholeOnScreenWhereverThePlayerStands) {
    BootIntoBase();
    // From the dock, the centre and the far corners of the base the step's hint drifts to every
    // edge of the view, or far off it.
    const Vec3 start = PlayerPosition();
    const Vec3 spots[] = {start,
                          {start.x - 14, start.y, start.z + 10},
                          {start.x + 14, start.y, start.z + 10},
                          {start.x, start.y, start.z + 24},
                          {start.x + 10, start.y, start.z - 6}};
    for (const Phone& phone : kPhones) {
        UsePhone(phone);
        for (const Vec3& spot : spots) {
            PlayerController::instance->transform().SetPosition(spot);
            Seconds(1.5f);  // the camera catches up
            char where[64];
            std::snprintf(where, sizeof where, "player at %.0f, %.0f", spot.x, spot.z);
            ExpectLabelsFit(phone, where);
        }
    }
}

}  // namespace
}  // namespace floe::assets_test
