#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

// Keeps the text of every message box that opens while it lives and closes the box, so that the
// code under test runs on. onWindow sees every top-level window at the same moments.
class MessageBoxRecorder {
public:
    explicit MessageBoxRecorder(std::function<void(QWidget*)> onWindow = {}) {
        QObject::connect(&timer, &QTimer::timeout, [this, onWindow] {
            for (QWidget* pWidget : QApplication::topLevelWidgets()) {
                if (auto* pBox = qobject_cast<QMessageBox*>(pWidget); pBox && pBox->isVisible()) {
                    messages.push_back(pBox->text().toStdString());
                    pBox->done(QMessageBox::Ok);
                }
                if (onWindow) {
                    onWindow(pWidget);
                }
            }
        });
        timer.start(0);
    }
    std::vector<std::string> messages;

private:
    QTimer timer;
};
