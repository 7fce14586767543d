#include "cli/logic/CardsCommand.h"

#include "card/CardList.h"
#include "core/Utf8Text.h"
#include "kestly/kestly.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <memory>

namespace brenlow::cli {

CommandSetup setupCardsCommand(CLI::App& app) {
    auto options = std::make_shared<CardsOptions>();
    CLI::App* cards = app.add_subcommand("cards", "List the cards, one line each");
    cards->add_flag("--json", options->json, "A JSON array of {index, name, id} or {index, error}");
    return {cards, nullptr, [options](const CommandContext& context) {
                return runCardsCommand(*options, context);
            }};
}

int runCardsCommand(const CardsOptions& options, const CommandContext& context) {
    std::ostream& out = context.out;
    const CardCount counted = countedCards(context.err);
    if (counted.failed()) {
        return kExitFailed;
    }
    const int32_t count = counted.used;
    if (!options.json) {
        for (int32_t card = 0; card < count; ++card) {
            out << printableText(cardListEntry(queryCard(card), CardQueryFailure::ErrorCode))
                << '\n';
        }
        return withOutputWritten(context, kExitSuccess);
    }
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (int32_t card = 0; card < count; ++card) {
        const CardQuery query = queryCard(card);
        nlohmann::ordered_json entry;
        entry["index"] = card;
        if (query.ok) {
            entry["name"] = validUtf8(query.name);
            entry["id"] = query.ident;
        } else {
            entry["error"] = queryFailureText(query.error);
        }
        list.push_back(std::move(entry));
    }
    out << jsonControlsEscaped(
               list.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace))
        << '\n';
    return withOutputWritten(context, kExitSuccess);
}

} // namespace brenlow::cli
