/*
 * Declares the room screen and the state that ties its steps together. Typed values stay in the
 * widgets until save() reads them, while m_existing, m_pictureRef and m_leaving hold what the
 * widgets do not show. The accessors hand out the live widgets, so a change made through them is a
 * change on the screen.
 */
#pragma once
// FrmRoomSetup: rooms with their type, persons, advance, rent and picture; saving a new room
// creates its beds.

#include "SetupCommon.h"
#include "SetupScreens.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTreeWidget;
class QValidator;

namespace kv {
class AppContext;
class LimitBox;
} // namespace kv

namespace kv::setup {
struct LoadedRoom;

class FrmRoomSetup : public QWidget {
    Q_OBJECT
public:
    explicit FrmRoomSetup(AppContext& ctx, QWidget* parent = nullptr);

    LimitBox* roomNo() const { return m_roomNo; }
    QComboBox* roomType() const { return m_type; }
    LimitBox* persons() const { return m_persons; }
    LimitBox* advance() const { return m_advance; }
    LimitBox* rent() const { return m_rent; }
    QPlainTextEdit* facilities() const { return m_facilities; }
    QPlainTextEdit* notes() const { return m_notes; }
    QCheckBox* ladies() const { return m_ladies; }
    QCheckBox* negotiable() const { return m_negotiable; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* viewImageButton() const { return m_viewImage; }
    QTreeWidget* bedList() const { return m_beds; }
    QLabel* picture() const { return m_picture; }
    QLabel* helpLine() const { return m_help; }
    QLabel* helpPicture() const { return m_helpPicture; }
    // The number of the help picture last set; help texts that bring no picture leave it
    // unchanged.
    int helpImageShown() const { return m_helpImage; }
    HelpRotator* helpRotator() const { return m_rotator; }
    bool existingRoom() const { return m_existing; }
    QString pictureReference() const { return m_pictureRef; }

    // The open-file dialog; tests give their own.
    void setPictureChooser(PictureChooser chooser) { m_chooser = std::move(chooser); }

    void save();
    void browsePicture();
    void toggleView();
    // Back to an empty screen in new-room mode, as when it is opened.
    void refresh();
    void goBack();

protected:
    // Watches the input fields for Enter and for focus changes; the private steps below start from
    // here.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void leaveRoomNo();
    void showRoom(const LoadedRoom& room);
    void entered(QObject* field);
    void enterPressed(QObject* field);
    void setHelp(const QString& text, int image);
    QString room() const;
    void setRent(const QString& text);

    // Held by reference, so the context must outlive the screen.
    AppContext& m_ctx;
    LimitBox* m_roomNo;
    QComboBox* m_type;
    LimitBox* m_persons;
    LimitBox* m_advance;
    LimitBox* m_rent;
    // Really the rent validator private to the .cpp file. setRent() casts it back unchecked, so no
    // other validator may be put here.
    QValidator* m_rentRule;
    QPlainTextEdit* m_facilities;
    QPlainTextEdit* m_notes;
    QCheckBox* m_ladies;
    QCheckBox* m_negotiable;
    QLabel* m_picture;
    QTreeWidget* m_beds;
    QStackedWidget* m_view;
    QPushButton* m_browse;
    QPushButton* m_viewImage;
    QPushButton* m_save;
    QPushButton* m_refresh;
    QPushButton* m_home;
    QLabel* m_help;
    QLabel* m_helpPicture;
    HelpRotator* m_rotator;
    int m_helpImage = 0;
    // True from showRoom() until the next refresh(); it decides between update and new room in
    // save().
    bool m_existing = false;
    // Set by goBack() and not reset; from then on, leaving the room number looks nothing up.
    bool m_leaving = false;
    // The reference that save() stores; empty when the room has no picture.
    QString m_pictureRef;
    PictureChooser m_chooser;
};

} // namespace kv::setup
