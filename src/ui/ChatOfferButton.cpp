/*
 * Offers a list of prepared chat messages one click at a time. The cursor m_next marks the first
 * offer not yet opened, and the offers before it stay in the list as already opened. Every change
 * of list or cursor ends in refresh(), which works out visibility, caption and tooltip from what
 * remains.
 */
#include "ChatOfferButton.h"

#include <QDesktopServices>
#include <QUrl>

namespace kv {

ChatOfferButton::ChatOfferButton(QWidget* parent) : QPushButton(QStringLiteral("Send on &WhatsApp"), parent)
{
    setObjectName(QStringLiteral("CmdWhatsapp"));
    hide();
    connect(this, &QPushButton::clicked, this, [this] { openNext(); });
}

void ChatOfferButton::setOffers(std::vector<ChatOffer> offers)
{
    m_offers = std::move(offers);
    m_next = 0;
    refresh();
}

bool ChatOfferButton::openNext()
{
    if (m_next >= m_offers.size())
        return false;
    const bool opened = openChat(m_offers[m_next]);
    // The cursor moves only when the link was handed over, so a failed offer stays next and can be
    // clicked again.
    if (opened)
        ++m_next;
    refresh();
    return opened;
}

std::vector<ChatOffer> ChatOfferButton::takeRemaining()
{
    // Copied before setOffers({}) empties the list; with three offers and m_next at 1, the last
    // two are returned.
    std::vector<ChatOffer> left(m_offers.begin() + qint64(qMin(m_next, m_offers.size())), m_offers.end());
    setOffers({});
    return left;
}

void ChatOfferButton::refresh()
{
    const int left = remaining();
    setVisible(left > 0);
    if (left <= 0)
        return;
    const ChatOffer& next = m_offers[m_next];
    setText(left > 1 ? QStringLiteral("Send on &WhatsApp (%1 left)").arg(left)
                     : QStringLiteral("Send on &WhatsApp"));
    setToolTip(QStringLiteral("To ")
               + (next.name.isEmpty() ? next.number : next.name + QStringLiteral(", ") + next.number)
               + QStringLiteral(":\n") + next.text);
}

bool openChat(const ChatOffer& offer)
{
    return QDesktopServices::openUrl(QUrl(offer.link, QUrl::StrictMode));
}

} // namespace kv
