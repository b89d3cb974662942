// The main window's title as the window manager reads it, on a real X server: the offscreen
// platform passes titles through untouched and cannot show what Qt puts into an empty one.
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>
#include <memory>

#include "app/desktop_identity.h"
#include "support/app_support.h"

namespace ccu::test {
namespace {

// _NET_WM_NAME of window, or nullopt when it is not set.
std::optional<std::string> WmName(xcb_connection_t* c, xcb_window_t window) {
  const char name[] = "_NET_WM_NAME";
  std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr), &std::free);
  if (!atom) return std::nullopt;
  std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> property(
      xcb_get_property_reply(c, xcb_get_property(c, 0, window, atom->atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024),
                             nullptr),
      &std::free);
  if (!property || property->type == XCB_NONE) return std::nullopt;
  const auto* bytes = static_cast<const char*>(xcb_get_property_value(property.get()));
  return std::string(bytes, static_cast<std::size_t>(xcb_get_property_value_length(property.get())));
}

struct TitleCase {
  const char* name;
  std::string caption;  // the value of Caption in section Opt
  std::string title;
};
void PrintTo(const TitleCase& c, std::ostream* os) { *os << c.name; }

class WindowManagerTitle : public FormTest, public ::testing::WithParamInterface<TitleCase> {};

TEST_P(WindowManagerTitle, IsTheCaptionAsItStands) {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  ASSERT_NE(x11, nullptr) << "needs the xcb platform";
  WriteFileBytes(exe.path() / "Config.ini", "[Opt]\r\nCaption=" + GetParam().caption + "\r\n");
  TForm1& window = Make();
  window.show();
  QCoreApplication::processEvents();
  EXPECT_EQ(window.windowTitle().toStdString(), GetParam().title);
  EXPECT_EQ(WmName(x11->connection(), static_cast<xcb_window_t>(window.winId())), GetParam().title);
}

INSTANTIATE_TEST_SUITE_P(Captions, WindowManagerTitle,
                         ::testing::Values(TitleCase{"Empty", "", ""}, TitleCase{"Text", "教室一", "教室一"}),
                         [](const auto& p) { return std::string(p.param.name); });

// _NET_WM_ICON of window: width, height and ARGB pixels of each size, one after the other.
std::vector<std::uint32_t> WmIcon(xcb_connection_t* c, xcb_window_t window) {
  const char name[] = "_NET_WM_ICON";
  std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr), &std::free);
  if (!atom) return {};
  std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> property(
      xcb_get_property_reply(c, xcb_get_property(c, 0, window, atom->atom, XCB_ATOM_CARDINAL, 0, 1u << 20), nullptr),
      &std::free);
  if (!property || property->type == XCB_NONE || property->format != 32) return {};
  const auto* words = static_cast<const std::uint32_t*>(xcb_get_property_value(property.get()));
  return {words, words + xcb_get_property_value_length(property.get()) / 4};
}

// The icon the desktop shows for the window is the program's own, from the build tree's copy here.
TEST_F(FormTest, TheWindowCarriesTheProgramsIconAndDesktopFile) {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  ASSERT_NE(x11, nullptr) << "needs the xcb platform";
  IdentifyToTheDesktop();
  EXPECT_EQ(QGuiApplication::desktopFileName(), "org.ccuconfig.CcuConfig");
  TForm1& window = Make();
  window.show();
  QCoreApplication::processEvents();
  const std::vector<std::uint32_t> icon = WmIcon(x11->connection(), static_cast<xcb_window_t>(window.winId()));
  ASSERT_GE(icon.size(), 2u) << "no _NET_WM_ICON";
  std::vector<std::pair<std::uint32_t, std::uint32_t>> sizes;
  for (std::size_t at = 0; at + 2 <= icon.size() && sizes.size() < 16;) {
    sizes.emplace_back(icon[at], icon[at + 1]);
    at += 2 + static_cast<std::size_t>(icon[at]) * icon[at + 1];
  }
  EXPECT_NE(std::find(sizes.begin(), sizes.end(), std::pair<std::uint32_t, std::uint32_t>{48, 48}), sizes.end());
  window.hide();
  QGuiApplication::setWindowIcon(QIcon());
}

}  // namespace
}  // namespace ccu::test
