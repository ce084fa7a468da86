#pragma once
// "Send on WhatsApp": the click-to-chat messages a save made, offered on the screen that made
// them. Each click opens the next message's wa.me link in the desktop's browser, where the
// operator sends it from their own WhatsApp. Hidden while there is nothing to offer.

#include "core/Outbox.h"

#include <QPushButton>

#include <vector>

namespace kv {

class ChatOfferButton : public QPushButton {
    Q_OBJECT
public:
    explicit ChatOfferButton(QWidget* parent = nullptr);

    // Replaces what is offered (an empty list hides the button).
    void setOffers(std::vector<ChatOffer> offers);
    int remaining() const { return int(m_offers.size() - m_next); }
    // Opens the next link; false when none is left or the browser could not be started.
    bool openNext();
    // The offers not yet opened, leaving none here.
    std::vector<ChatOffer> takeRemaining();

private:
    void refresh();
    std::vector<ChatOffer> m_offers;
    size_t m_next = 0;
};

// Opens a click-to-chat link in the desktop's browser (QDesktopServices: tests set a URL
// handler for "https").
bool openChat(const ChatOffer& offer);

} // namespace kv
