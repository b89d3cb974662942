// The main window's title as the window manager reads it, on a real X server: the offscreen
// platform passes titles through untouched and cannot show what Qt puts into an empty one.
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <cstdlib>
#include <memory>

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

}  // namespace
}  // namespace ccu::test
