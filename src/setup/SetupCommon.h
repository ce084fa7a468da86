#pragma once
// Pieces both setup screens share: the picture chooser, copying a chosen picture into the
// program folder, the rotating help line and the small help pictures.

#include <QObject>
#include <QPixmap>
#include <QString>
#include <QTimer>

#include <functional>

class QLabel;
class QWidget;

namespace kv::setup {

// The open-file dialog's filter for pictures, in the form the dialog is described with.
inline constexpr const char* kPictureFilter =
    "All Picture Files|*.png;*.jpg;*.gif;*.bmp;*.wmf;*.ico|JPEG Images(*.jpg)|*.jpg|Bitmap Images "
    "(*.bmp)|*.bmp|Word Meta Files (*.wmf)|*.wmf|GIF Images (*.gif)|*.gif|PNG Images (*.png)|*.png";

// "Label|patterns|Label|patterns" turned into the dialog's own "Label (patterns);;..." form.
QString dialogFilter(const QString& pairs);

// Asks for a picture file; an empty result means the operator cancelled. Tests replace it.
using PictureChooser = std::function<QString(QWidget* parent, const QString& filter)>;
PictureChooser fileDialogChooser();

// The dot and extension of a chosen file, used to name its copy ("logo.png", "101.jpg").
QString pictureExtension(const QString& chosenFile);

// Copies `source` over `target` (replacing it). Choosing the file that is already the target
// leaves it alone instead of deleting it first. False when the copy failed.
bool copyPicture(const QString& source, const QString& target, QString* error = nullptr);

// The help picture and help line along the bottom of both setup screens.
QLabel* makeHelpPicture();
QLabel* makeHelpLine();

// Shows a picture file scaled into the label, or nothing when it cannot be read.
void showPicture(QLabel* label, const QString& file);

// The help line's own texts, turning every 30 and 60 seconds while the screen is open.
class HelpRotator : public QObject {
    Q_OBJECT
public:
    static QString fillText();
    static QString careText();

    explicit HelpRotator(QLabel* line, QObject* parent = nullptr);
    void restart();
    // The wait until the next text, in milliseconds.
    int nextInterval() const { return m_timer.interval(); }
    bool active() const { return m_timer.isActive(); }
    // Shows the next text at once, as the timer would.
    void advance();

private:
    QLabel* m_line;
    QTimer m_timer;
    bool m_nextIsFill = true;
};

// The two pictures of the help picture: a hand pointing at the field, a pencil writing.
QPixmap helpImage(int which, int size = 48);
// The first picture of the bed list's image list: a small bed.
QPixmap bedIcon(int size = 16);

} // namespace kv::setup
