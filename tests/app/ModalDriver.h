#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

// Works the modal dialogs that open while it lives, as a typist would: every tick, act sees the
// active modal dialog; a message box is answered with one of its buttons and its text kept.
// Clicks go through the event queue, so a dialog they open runs its own loop after act returns.
class ModalDriver {
public:
    explicit ModalDriver(std::function<void(QWidget*)> act,
                         QMessageBox::StandardButton answer = QMessageBox::Ok)
        : answer(answer) {
        QObject::connect(&timer, &QTimer::timeout, [this, act] {
            QWidget* pModal = QApplication::activeModalWidget();
            if (auto* pBox = qobject_cast<QMessageBox*>(pModal)) {
                if (!pBox->property("answered").toBool()) {
                    pBox->setProperty("answered", true);
                    messages.push_back(pBox->text().toStdString());
                    ClickLater(pBox->button(this->answer));
                }
            } else if (pModal) {
                act(pModal);
            }
        });
        timer.start(0);
    }

    static void ClickLater(QAbstractButton* pButton) {
        QMetaObject::invokeMethod(pButton, &QAbstractButton::click, Qt::QueuedConnection);
    }

    QMessageBox::StandardButton answer;
    std::vector<std::string> messages;

private:
    QTimer timer;
};
