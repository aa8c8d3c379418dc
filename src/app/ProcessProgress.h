#pragma once

#include <functional>

#include "app/LProgressDialog.h"

// Runs one Process function in the progress window and keeps its result code.
class ProcessProgress : public LProgressDialog {
public:
    using Operation = std::function<int(LProcessController&)>;

    ProcessProgress(const QString& szTitle, Operation operation)
        : LProgressDialog(szTitle), operation(std::move(operation)) {}

    // The operation's result; LPROCESS_FAILED when the window could not open.
    int RunProcess(QWidget* pParent) { return Run(pParent) ? nResult : LPROCESS_FAILED; }

protected:
    bool Process() override {
        nResult = operation(*this);
        return true;
    }

private:
    Operation operation;
    int nResult = LPROCESS_FAILED;
};
