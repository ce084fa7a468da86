#pragma once
// The pictures a new installation starts with and the small state pictures, all drawn by
// the program so nothing depends on shipped image files.

#include <QImage>
#include <QPixmap>
#include <QString>

namespace kv {

inline constexpr const char* kSplashFile = "klogo.png";
inline constexpr const char* kBackgroundFile = "background.png";

QImage defaultSplashImage();
QImage defaultBackgroundImage(const QSize& size = QSize(1366, 768));
// Writes the splash and background pictures that are missing.
bool writeDefaultArtwork(const QString& programFolder); // false when a picture cannot be written
// The common background of every screen: background.png of the installation when present.
QPixmap commonBackground(const QString& programFolder);

enum class StateIcon { Internet, Sms, Email, Birthday };
QPixmap stateIcon(StateIcon which, int size = 28);
// The small ready / not-ready picture beside a state icon (for the internet icon, the
// connected / not-connected picture).
QPixmap readyMark(bool ready, int size = 12);
QPixmap internetPicture(bool connected, int size = 28);

} // namespace kv
