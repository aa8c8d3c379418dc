/*
 * Checks how themed icons are chosen and drawn, using a temporary icon theme whose only icons are
 * the named solid red squares. ThemeIcon and ApplicationIcon are asked for names, and the icon
 * button and the main window's buttons and toolbar are checked for icons, texts, tips and sizes.
 * IconTheme saves Qt's theme search paths and names when built and restores them when destroyed,
 * so a theme set in a nested scope ends before the next is set.
 */
#include "app/ThemeIcons.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <fstream>

#include "AppTestMain.h"
#include "app/LIconPushButton.h"
#include "app/MainCommands.h"
#include "app/MainDialog.h"
#include "app/TransportView.h"
#include "runtime/DataFolderEnv.h"
#include "transport/TransportFakes.h"

namespace {

// An icon theme of the test's own, with only the icons named, each a square of one colour; the
// desktop's own themes are out of sight while it is set.
class IconTheme {
public:
    // The theme is also made the fallback theme, so no other theme can supply a name it lacks.
    explicit IconTheme(std::initializer_list<const char*> names)
        : searchPaths(QIcon::themeSearchPaths()),
          themeName(QIcon::themeName()),
          fallbackName(QIcon::fallbackThemeName()) {
        // The folder must match the Directories entry written into index.theme, or the theme finds
        // no icons.
        const QString folder = root.path() + QStringLiteral("/orvanta-test/16x16/apps");
        QDir().mkpath(folder);
        std::ofstream(root.filePath(QStringLiteral("orvanta-test/index.theme")).toStdString())
            << "[Icon Theme]\nName=orvanta-test\nDirectories=16x16/apps\n\n"
               "[16x16/apps]\nSize=16\nType=Fixed\n";
        for (const char* szName : names) {
            QImage square(16, 16, QImage::Format_RGB32);
            square.fill(Qt::red);
            square.save(folder + QLatin1Char('/') + QLatin1String(szName) + QStringLiteral(".png"));
        }
        QIcon::setThemeSearchPaths({root.path()});
        QIcon::setThemeName(QStringLiteral("orvanta-test"));
        QIcon::setFallbackThemeName(QStringLiteral("orvanta-test"));
    }
    // Restores the saved paths and names; root's destructor runs after this body, so the temporary
    // folder is removed last.
    ~IconTheme() {
        QIcon::setThemeSearchPaths(searchPaths);
        QIcon::setThemeName(themeName);
        QIcon::setFallbackThemeName(fallbackName);
    }

private:
    QTemporaryDir root;
    QStringList searchPaths;
    QString themeName;
    QString fallbackName;
};

class ThemeIconsTest : public AppTest {};

// ThemeIcon tries the names in order and returns the first one the theme has, or a null icon when
// it has none of them.
TEST_F(ThemeIconsTest, TheFirstNameTheThemeHasWins) {
    IconTheme theme({"media-record", "emblem-default"});
    struct Case {
        std::initializer_list<const char*> names;
        const char* szExpected;  // null: no icon
    } cases[] = {
        {{"media-record"}, "media-record"},
        {{"object-select", "emblem-default"}, "emblem-default"},
        {{"media-record", "emblem-default"}, "media-record"},
        {{"multimedia-player", nullptr}, nullptr},
        {{"object-select"}, nullptr},
    };
    for (const Case& c : cases) {
        const QIcon icon = ThemeIcon(c.names);
        // Only the first name is streamed, which is enough to tell the cases apart on failure.
        EXPECT_EQ(icon.isNull(), c.szExpected == nullptr) << *c.names.begin();
        if (c.szExpected) {
            EXPECT_EQ(icon.name(), c.szExpected);
        }
    }
}

// With the name in the theme the icon is themed. With an empty theme it has no theme name and
// carries its own images at six sizes from 16 to 256.
TEST_F(ThemeIconsTest, TheApplicationIconComesFromTheThemeElseFromTheProgram) {
    {
        IconTheme theme({"orvanta"});
        EXPECT_EQ(ApplicationIcon().name(), "orvanta");
    }
    // The inner theme has already restored the saved state before this one saves it again.
    IconTheme theme({});
    const QIcon icon = ApplicationIcon();
    EXPECT_TRUE(icon.name().isEmpty());
    for (int nSize : {16, 32, 48, 64, 128, 256}) {
        EXPECT_TRUE(icon.availableSizes().contains(QSize(nSize, nSize))) << nSize;
    }
    EXPECT_EQ(icon.pixmap(256).toImage().size(), QSize(256, 256));
}

// Renders at a fixed 80x30, so the images of two buttons can be compared pixel for pixel.
QImage Painted(QPushButton& button) {
    button.resize(80, 30);
    return button.grab().toImage();
}

// An LIconPushButton with an icon paints like a plain button with that icon and no text, yet
// text() still returns "Play". Without an icon it paints like a plain text button.
TEST_F(ThemeIconsTest, AnIconButtonDrawsItsIconAloneAndItsTextOnlyWithoutOne) {
    IconTheme theme({"media-playback-start"});
    const QIcon icon = ThemeIcon({"media-playback-start"});
    ASSERT_FALSE(icon.isNull());

    LIconPushButton withIcon(QStringLiteral("Play"));
    withIcon.setIcon(icon);
    QPushButton iconAlone;
    iconAlone.setIcon(icon);
    QPushButton iconAndText(QStringLiteral("Play"));
    iconAndText.setIcon(icon);
    EXPECT_EQ(Painted(withIcon), Painted(iconAlone));
    EXPECT_NE(Painted(withIcon), Painted(iconAndText));
    EXPECT_EQ(withIcon.text(), "Play");

    LIconPushButton withoutIcon(QStringLiteral("Play"));
    QPushButton plain(QStringLiteral("Play"));
    EXPECT_EQ(Painted(withoutIcon), Painted(plain));
}

// Finds the toolbar action whose data holds the command id, or null when no action does.
QAction* ToolbarAction(MainDialog& dialog, int id) {
    for (QAction* pAction : dialog.ControlAs<QToolBar>(kIdToolbar)->actions()) {
        if (pAction->data().toInt() == id) {
            return pAction;
        }
    }
    return nullptr;
}

// The buttons keep their texts and tips whatever the theme has, and show the text where it has
// no icon.
TEST_F(ThemeIconsTest, TheMainWindowsButtonsShowTheThemesIconsWhereItHasThem) {
    DataFolderEnv env;
    // The test expects these four names to give icons to Play, Rewind, Load and Done, and none to
    // Stop, End or Dispatch.
    IconTheme theme(
        {"media-playback-start", "media-seek-backward", "document-open", "emblem-default"});
    MainDialog dialog(std::make_unique<FakeTransportDevice>());
    struct Button {
        int id;
        const char* szText;
        const char* szTip;
        bool bIcon;
    } buttons[] = {
        {TransportView::kIdPlay, "Play", "Play at current speed (F9)", true},
        {TransportView::kIdStop, "Stop", "Stop (F4)", false},
        {TransportView::kIdRewind, "<<", "Rewind (F7)", true},
        {TransportView::kIdEnd, ">|", "Go to the end of the recording (Ctrl+End)", false},
    };
    for (const Button& b : buttons) {
        auto* pButton = dialog.ControlAs<QPushButton>(b.id);
        ASSERT_NE(pButton, nullptr) << b.szText;
        EXPECT_EQ(pButton->text(), b.szText);
        EXPECT_EQ(pButton->toolTip(), b.szTip);
        EXPECT_EQ(!pButton->icon().isNull(), b.bIcon) << b.szText;
    }

    auto* pToolbar = dialog.ControlAs<QToolBar>(kIdToolbar);
    // The toolbar is icon-only, yet the Dispatch action, which has no icon, is expected to show
    // its text, as the width checks below show.
    EXPECT_EQ(pToolbar->toolButtonStyle(), Qt::ToolButtonIconOnly);
    struct Action {
        int id;
        const char* szText;
        bool bIcon;
    } actions[] = {
        {kCmLoadButton, "Load", true},
        {kCmDoneButton, "Done", true},
        {kCmDispatchButton, "Dispatch", false},
    };
    for (const Action& a : actions) {
        QAction* pAction = ToolbarAction(dialog, a.id);
        ASSERT_NE(pAction, nullptr) << a.szText;
        EXPECT_EQ(pAction->text(), a.szText);
        EXPECT_EQ(!pAction->icon().isNull(), a.bIcon) << a.szText;
    }
    // Without an icon the button is as wide as its text, not a bare icon's square.
    auto* pLoad =
        qobject_cast<QToolButton*>(pToolbar->widgetForAction(ToolbarAction(dialog, kCmLoadButton)));
    auto* pDispatch = qobject_cast<QToolButton*>(
        pToolbar->widgetForAction(ToolbarAction(dialog, kCmDispatchButton)));
    EXPECT_GT(pDispatch->sizeHint().width(),
              pDispatch->fontMetrics().horizontalAdvance(QStringLiteral("Dispatch")));
    // An icon-only button stays narrower than the one sized for its text.
    EXPECT_LT(pLoad->sizeHint().width(), pDispatch->sizeHint().width());
}

}  // namespace
