#pragma once

// The desktop's print dialog and page setup dialog, through the modal
// presenter. Both work on a printer the caller owns and keeps alive until done
// runs: the print dialog leaves the user's choices in it (a printer or a PDF
// file, the pages, the copies), the page setup dialog its page layout. done
// gets true for OK and false for Cancel, always after begin returns.

#include <functional>

class QPrinter;
class QWidget;

class PrintPanel {
public:
    // Window-modal on window (application-modal without one).
    static void begin(QPrinter *printer, QWidget *window, std::function<void(bool)> done);
};

class PageLayoutPanel {
public:
    static void begin(QPrinter *printer, QWidget *window, std::function<void(bool)> done);
};
