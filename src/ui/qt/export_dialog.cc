#include "ui/qt/export_dialog.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/qt/latin1_text.h"

namespace kex::ui {
namespace {

// A picture of the working folder, when it is there.
std::optional<QPixmap> picture(const QString& file) {
  // A file that is absent and one that does not load as an image both give nothing, so callers
  // have a single fallback case.
  if (!QFile::exists(file)) return std::nullopt;
  QPixmap p(file);
  if (p.isNull()) return std::nullopt;
  return p;
}

QToolButton* pictureButton(const QString& name, const QString& text, const QString& tip,
                           const QString& file, QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setToolTip(tip);
  b->setFocusPolicy(Qt::NoFocus);  // the field keeps the focus, as F4 needs it
  if (const auto p = picture(file)) {
    b->setIcon(QIcon(*p));
    // The icon is drawn at the picture's own size instead of the style's default icon size.
    b->setIconSize(p->size());
  } else {
    b->setText(text);
  }
  return b;
}

}  // namespace

ExportDialog::ExportDialog(const ExportDialogRequest& request, QWidget* parent)
    : QDialog(parent), request_(request) {
  setObjectName("WExpXLS");
  setWindowTitle(fromLatin1(request.caption));
  setModal(true);
  if (const auto icon = picture("adv.ico")) setWindowIcon(QIcon(*icon));

  auto* layout = new QVBoxLayout(this);
  auto* menu = new QMenuBar(this);
  layout->setMenuBar(menu);
  if (const auto strip = picture("confgra.bmp")) {
    auto* top = new QLabel(this);
    top->setObjectName("imageStrip");
    top->setPixmap(*strip);
    layout->addWidget(top);
  }

  auto* grid = new QGridLayout;
  layout->addLayout(grid);
  grid->addWidget(new QLabel("Ingrese el nombre completo del archivo", this), 0, 0);
  file_ = new QLineEdit(this);
  file_->setObjectName("fileName");
  // 40 characters wide; a longer path (a picked one) is taken whole.
  file_->setMinimumWidth(file_->fontMetrics().horizontalAdvance(QString(40, '0')));
  file_->installEventFilter(this);
  grid->addWidget(file_, 1, 0);
  grid->addWidget(new QLabel(QString::fromUtf8("Formato de exportación"), this), 2, 0);
  formats_ = new QComboBox(this);
  formats_->setObjectName("formatList");
  for (const ExportFormat& f : request.formats)
    formats_->addItem(fromLatin1(f.text), fromLatin1(f.code));
  formats_->setCurrentIndex(static_cast<int>(request.chosen));
  formats_->setEnabled(!request.fixed);
  formats_->installEventFilter(this);
  grid->addWidget(formats_, 3, 0);

  auto* buttons = new QVBoxLayout;
  grid->addLayout(buttons, 0, 1, 4, 1);
  auto* pick = pictureButton("pickButton", "Seleccionar", "Seleccionar", "elegir.bmp", this);
  auto* ok = pictureButton("confirmButton", "Confirmar", "Confirmar", "Confirma.bmp", this);
  auto* close = pictureButton("closeButton", "Cerrar", "Cerrar", "Cerrar.bmp", this);
  auto* help = pictureButton("helpButton", "Ayuda", "Ayuda", "Ayuda.bmp", this);
  for (auto* b : {pick, ok, close, help}) buttons->addWidget(b);
  connect(pick, &QToolButton::clicked, this, [this] { pickFile(); });
  connect(ok, &QToolButton::clicked, this, [this] { confirm(); });
  connect(close, &QToolButton::clicked, this, &QDialog::reject);
  connect(help, &QToolButton::clicked, this, [this] { showHelp(); });

  id_panel_ = new QLineEdit(fromLatin1(request.program_name), this);
  id_panel_->setObjectName("idPanel");
  id_panel_->setReadOnly(true);
  id_panel_->setFocusPolicy(Qt::NoFocus);
  id_panel_->setMaximumWidth(id_panel_->fontMetrics().horizontalAdvance("WExpXLSWW"));
  id_panel_->hide();
  layout->addWidget(id_panel_, 0, Qt::AlignRight);

  QMenu* actions = menu->addMenu("&Acciones");
  // Alt+C is the window's shortcut, not a key of the dialog: a shortcut is
  // tried before the focused widget takes the key, so the file name field,
  // which would type Alt+C as a "c", confirms too.
  QAction* confirm_action = actions->addAction("Confirmar", this, [this] { confirm(); });
  confirm_action->setShortcut(QKeySequence(Qt::ALT | Qt::Key_C));
  confirm_action->setShortcutContext(Qt::WindowShortcut);
  actions->addAction("Cerrar", this, &QDialog::reject);
  actions->addAction("Renovar", this, [this] { update(); });
  actions->addAction("Panel Id On/Off", this, [this] { toggleIdPanel(); });
  actions->addAction("Seleccionar", this, [this] { pickFile(); });
  QMenu* view = menu->addMenu("&Ver");
  for (const char* entry : {"Primero", "Anterior", "Siguiente", "Ultimo"}) view->addAction(entry);
  QMenu* help_menu = menu->addMenu("A&yuda");
  help_menu->addAction("Contenido", this, [this] { showHelp(); });

  file_->setFocus();
}

bool ExportDialog::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn) {
    // Only the name field and the format list are watched, so a focus change to the list clears
    // the flag and a return to the field sets it.
    file_had_focus_last_ = watched == file_;
    // The selection waits for the event loop, because the mouse press that gives the focus would
    // place the cursor afterwards and undo it.
    if (watched == file_) QTimer::singleShot(0, file_, &QLineEdit::selectAll);
  } else if (watched == formats_ && event->type() == QEvent::KeyPress) {
    const int k = static_cast<QKeyEvent*>(event)->key();
    // Returning true swallows the key, so Tab does not also move the focus and Enter does not
    // reach the dialog's own handling.
    if (k == Qt::Key_Tab || k == Qt::Key_Return || k == Qt::Key_Enter) {
      confirm();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void ExportDialog::keyPressEvent(QKeyEvent* event) {
  const int k = event->key();
  const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
  if (mods == Qt::AltModifier && k == Qt::Key_C) {
    confirm();  // a key sent to the dialog itself, when no shortcut took it
  } else if (mods == Qt::NoModifier && k == Qt::Key_F1) {
    showHelp();
  } else if (mods == Qt::NoModifier && k == Qt::Key_F2) {
    toggleIdPanel();
  } else if (mods == Qt::NoModifier && k == Qt::Key_F4) {
    if (file_had_focus_last_) pickFile();
  } else if (mods == Qt::NoModifier && k == Qt::Key_F5) {
    update();
  } else if ((mods == Qt::NoModifier && (k == Qt::Key_F7 || k == Qt::Key_F8)) ||
             (mods == Qt::ControlModifier && (k == Qt::Key_Home || k == Qt::Key_PageUp ||
                                              k == Qt::Key_PageDown || k == Qt::Key_End))) {
    // The record keys of the forms mean nothing here.
  } else {
    QDialog::keyPressEvent(event);
    return;
  }
  event->accept();
}

void ExportDialog::confirm() {
  const int i = formats_->currentIndex();
  // With no format selected there is no code to hand over, so nothing happens.
  if (i < 0) return;
  const std::string code = toLatin1(formats_->itemData(i).toString());
  const std::string typed = toLatin1(file_->text());
  // Without a hook, the typed name is taken as it is and the dialog closes.
  ExportConfirmation c{typed, true};
  if (request_.confirm) c = request_.confirm(typed, code);
  // The field shows the hook's name even when the dialog stays open. If the hook answers "a.xls"
  // with close false, the user sees a.xls and no result is stored.
  file_->setText(fromLatin1(c.name));
  if (!c.close) return;
  // Stored before accept, so the result is there when exec returns.
  result_ = ExportDialogResult{c.name, code};
  accept();
}

void ExportDialog::pickFile() {
  const std::optional<std::string> picked = current().pickFile(request_.picker);
  // A pick that returns nothing empties the field; the earlier name is not kept.
  file_->setText(fromLatin1(picked.value_or(std::string())));
  file_->setFocus();
}

void ExportDialog::toggleIdPanel() { id_panel_->setVisible(!id_panel_->isVisible()); }

void ExportDialog::showHelp() {
  if (request_.help) request_.help();
}

}  // namespace kex::ui
