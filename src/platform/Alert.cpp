/*
 * Keeps an alert's texts, buttons and suppression setting in a State behind a shared pointer, and
 * leaves the showing to the current ModalPresenter. Callers fill in the alert, then call runModal
 * or beginSheetModalForWindow, which hand the presenter the alert itself. Button codes are not
 * stored but follow from positions in the button list.
 */
#include "Alert.h"

#include "ModalPresenter.h"

struct Alert::State {
    QString message;
    QString informative;
    Style style = Style::Warning;
    QIcon icon;
    QStringList buttons;
    bool showsSuppression = false;
    QString suppressionTitle = QStringLiteral("Do not show this message again");
    bool suppressionState = false;
};

Alert::Alert() : d(std::make_shared<State>()) {}

QString Alert::messageText() const { return d->message; }
void Alert::setMessageText(const QString &text) { d->message = text; }
QString Alert::informativeText() const { return d->informative; }
void Alert::setInformativeText(const QString &text) { d->informative = text; }
Alert::Style Alert::alertStyle() const { return d->style; }
void Alert::setAlertStyle(Style style) { d->style = style; }
QIcon Alert::icon() const { return d->icon; }
void Alert::setIcon(const QIcon &icon) { d->icon = icon; }

int Alert::addButtonWithTitle(const QString &title)
{
    d->buttons.append(title);
    // The size already includes the new button: the first gives 1000 + 1 - 1 = 1000, the third
    // 1002.
    return FirstButtonReturn + int(d->buttons.size()) - 1;
}

QStringList Alert::buttonTitles() const
{
    return d->buttons.isEmpty() ? QStringList{QStringLiteral("OK")} : d->buttons;
}

int Alert::escapeCode() const
{
    const QStringList titles = buttonTitles();
    const qsizetype i = titles.indexOf(QStringLiteral("Cancel"));
    // "Yes", "Cancel", "Help" gives index 1 and code 1001. Without a match the last index is used,
    // which is at least 0 because buttonTitles never returns an empty list.
    return FirstButtonReturn + int(i < 0 ? titles.size() - 1 : i);
}

bool Alert::showsSuppressionButton() const { return d->showsSuppression; }
void Alert::setShowsSuppressionButton(bool shows) { d->showsSuppression = shows; }
QString Alert::suppressionButtonTitle() const { return d->suppressionTitle; }
void Alert::setSuppressionButtonTitle(const QString &title) { d->suppressionTitle = title; }
bool Alert::suppressionButtonState() const { return d->suppressionState; }
void Alert::setSuppressionButtonState(bool checked) { d->suppressionState = checked; }

int Alert::runModal()
{
    return ModalPresenter::current()->runAlert(*this);
}

void Alert::beginSheetModalForWindow(QWidget *window, std::function<void(int)> completion)
{
    // The lambda captures this copy, not the pointer, so the State stays alive even if the
    // caller's Alert is gone.
    Alert self = *this;
    ModalPresenter::beginSheet(
        window,
        [self](QWidget *top, std::function<void(int)> finish) { ModalPresenter::current()->beginAlertSheet(self, top, finish); },
        std::move(completion));
}
