#pragma once
// The register import screen: choose a CSV or .xlsx register, assign the columns the usual
// names did not place, look at the preview, then import it as a whole.

#include "RegisterImport.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace kv {
class AppContext;
} // namespace kv

namespace kv::setup {

// Asks for the register file; empty when the operator cancels.
using RegisterChooser = std::function<QString(QWidget* parent)>;

class FrmImportRegister : public QWidget {
    Q_OBJECT
public:
    explicit FrmImportRegister(AppContext& ctx, QWidget* parent = nullptr);

    void setChooser(RegisterChooser chooser) { m_chooser = std::move(chooser); }
    void chooseFile();
    // Reads the register and shows its columns; false (with a message) when it cannot be read.
    bool loadFile(const QString& path);
    void preview();
    void import();
    void goHome();

    QTableWidget* columns() const { return m_columns; }
    QPlainTextEdit* previewText() const { return m_preview; }
    QPushButton* importButton() const { return m_import; }
    QPushButton* previewButton() const { return m_previewButton; }
    QCheckBox* welcomeBox() const { return m_welcome; }
    // The layout as the column lists now say.
    RegisterLayout layout() const;

private:
    RegisterImportResult runImport(bool commit);
    void setBusy(bool busy);
    void layoutChanged();

    AppContext& m_ctx;
    RegisterChooser m_chooser;
    SheetRows m_sheet;
    QString m_path; // the file chosen, read again at each preview
    RegisterLayout m_layout;
    QLineEdit* m_file;
    QTableWidget* m_columns;
    QPlainTextEdit* m_preview;
    QProgressBar* m_bar;
    QCheckBox* m_welcome;
    QPushButton* m_choose;
    QPushButton* m_previewButton;
    QPushButton* m_import;
    QPushButton* m_home;
};

QWidget* createImportRegisterScreen(AppContext& ctx);

} // namespace kv::setup
