// The cards a server's metrics export, claimed for as long as it runs, so
// that two servers of one user never export the same card: a per-card
// server beside one for all the cards, say. A claim is a lock file a card in
// a folder of the user's runtime directory, held with flock(2), which the
// system lets go when the process ends, however it ends; the file tells
// whoever finds it locked which server holds it.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace brenlow::server {

// The folder of the claims in runtimeDirectory ($XDG_RUNTIME_DIR); empty,
// for no claims, when that is unset or not an absolute path.
std::string claimFolder(const char* runtimeDirectory);

class CardClaims {
public:
    // A card that another server claims, and what that server wrote of
    // itself ("pid 1234, metrics on http://127.0.0.1:9025/metrics").
    struct Taken {
        int32_t card = 0;
        std::string holder;
    };
    // The folder or a claim's file could not be made or opened: the
    // system's reason. Nothing is claimed then.
    struct Unchecked {
        std::string reason;
    };
    using Outcome = std::variant<CardClaims, Taken, Unchecked>;

    // Claims every card, in the folder (made when missing, 0700), or none:
    // a card already claimed lets the claims made go again.
    static Outcome claim(const std::string& folder, const std::vector<int32_t>& cards);

    CardClaims(CardClaims&& other) noexcept;
    CardClaims& operator=(CardClaims&& other) noexcept;
    CardClaims(const CardClaims&) = delete;
    CardClaims& operator=(const CardClaims&) = delete;
    // Lets the claims go.
    ~CardClaims();

    // Writes holder into every claim's file, for a server that finds one
    // taken to name.
    void describe(const std::string& holder) const;

private:
    CardClaims() = default;
    void release();

    std::vector<int> files;
};

} // namespace brenlow::server
