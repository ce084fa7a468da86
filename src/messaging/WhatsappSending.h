#pragma once
// What the outbox and the test action need to send through the WhatsApp Business Cloud API:
// the API settings of a run and the request of one stored message.

#include "WhatsappApi.h"

namespace kv {
class AppContext;
struct OutboxRow;
struct SettingsSnapshot;

WhatsappApiSettings whatsappApiSettingsFor(const AppContext& ctx, const SettingsSnapshot& settings);
// The template of the message's kind with its stored parameters, or its text; the PDF when it
// was stored with one.
WhatsappSend whatsappSendFor(const OutboxRow& row, const SettingsSnapshot& settings);
// Why nothing can go by the API with these settings (click to chat, an unreadable token, a
// missing id or token, an address that is not https), or empty.
QString whatsappSettingsProblem(const SettingsSnapshot& settings, const WhatsappApiSettings& api);

} // namespace kv
