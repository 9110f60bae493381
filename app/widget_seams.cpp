#include "app/widget_seams.h"

#include "seams/convert.h"
#include "seams/end_program.h"
#include "seams/message_box.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>

#include <cstdio>
#include <cstdlib>

namespace {
// Some styles put a stock icon on the standard buttons; the game's boxes
// show plain captions.
void plainButtons(QMessageBox &box)
{
    for (QAbstractButton *button : box.buttons())
        button->setIcon(QIcon());
}

void showModalBox(const seams::MessageBoxRequest &request)
{
    const QMessageBox::StandardButtons standard = request.buttons == seams::Buttons::OkCancel
                                                      ? (QMessageBox::Ok | QMessageBox::Cancel)
                                                      : QMessageBox::Ok;
    QMessageBox box(QMessageBox::NoIcon, request.title, request.text, standard, QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText); // texts may carry a peer's bytes
    plainButtons(box);
    box.exec();
}

// The toolkit's standard report of a failed conversion: titled with the
// application's name, with the error icon.
void showConversionBox(const QString &message)
{
    QMessageBox box(QMessageBox::Critical, QApplication::applicationName(), message, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    plainButtons(box);
    box.exec();
}

// A socket failure with no handler ends the program at once, as a normal
// exit: what was written so far still reaches its file.
void endNow(int exitCode)
{
    std::fflush(nullptr);
    std::exit(exitCode);
}
} // namespace

void installWidgetSeams()
{
    seams::setPlatformMessageBox(showModalBox);
    seams::setPlatformConversionError(showConversionBox);
    seams::setPlatformEndProgram(endNow);
}
