/*
 * Passes both dialogs on to whichever modal presenter is current, handing it the printer, the
 * window and the callback.
 */
#include "PrintPanel.h"

#include "ModalPresenter.h"

void PrintPanel::begin(QPrinter *printer, QWidget *window, std::function<void(bool)> done)
{
    ModalPresenter::current()->beginPrintPanel(printer, window, std::move(done));
}

void PageLayoutPanel::begin(QPrinter *printer, QWidget *window, std::function<void(bool)> done)
{
    ModalPresenter::current()->beginPageLayoutPanel(printer, window, std::move(done));
}
