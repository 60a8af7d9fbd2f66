#pragma once

// The windows the model opens: the picker, the settings window, the offer
// to move the program into the Applications folder, and the first-run
// onboarding. The views implement these; the program puts its windows into
// Windows::shared() before it starts the model, and tests hand the model
// fakes. A window that is not there is taken as closed and shows nothing.

#include "app/SettingsPage.h"
#include "core/RulesFile.h"
#include "core/Url.h"

#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace quarn {

class AppModel;

struct Windows {
    // The panel next to the pointer in which the user picks where links open.
    class Picker {
    public:
        // Gets the chosen target (none when closed without a choice or after
        // copying) and whether to remember the choice as a rule; or hears
        // that a picker for a later link took the place of the one its link
        // waited in, before any choice. Made from the answer alone, it is
        // given no target then, as a picker closed without a choice.
        class Completion {
        public:
            using Answer = std::function<void(std::optional<Target> chosen, bool remember)>;

            Completion() = default;
            template <typename F,
                std::enable_if_t<!std::is_same_v<std::decay_t<F>, Completion> && std::is_constructible_v<Answer, F>,
                    int> = 0>
            Completion(F answer)
                : m_answer(std::move(answer))
            {
            }
            Completion(Answer answer, std::function<void()> replaced)
                : m_answer(std::move(answer))
                , m_replaced(std::move(replaced))
            {
            }

            void operator()(std::optional<Target> chosen, bool remember) const
            {
                if (m_answer)
                    m_answer(std::move(chosen), remember);
            }
            void replaced() const
            {
                if (m_replaced)
                    m_replaced();
                else
                    (*this)(std::nullopt, false);
            }
            explicit operator bool() const { return static_cast<bool>(m_answer); }

        private:
            Answer m_answer;
            std::function<void()> m_replaced;
        };

        // The batch the profile-failure picker uses, and the Picker page's try-out.
        static constexpr int profileFailureBatch = -3;
        static constexpr int tryOutBatch = -4;

        virtual ~Picker() = default;

        // A picker panel exists and is on screen.
        virtual bool isVisible() const = 0;
        // A picker for this batch is on screen.
        virtual bool isShowing(int batch) const = 0;
        // Adds the link to the picker on screen for the same batch, else
        // replaces any other picker, telling its links so, and shows one for
        // this link. Every completion of a picker is called once, in arrival
        // order, when the user answers.
        virtual void show(AppModel& model, const Url& url, const std::optional<std::string>& source,
            const std::optional<Target>& suggested, std::optional<int> ruleIndex, int batch, Completion completion)
            = 0;
    };

    class Settings {
    public:
        virtual ~Settings() = default;
        // Sets the model's page when one is given, then shows and fronts the
        // window (on the page it showed last when none is given).
        virtual void show(AppModel& model, std::optional<SettingsPage> page) = 0;
    };

    class MoveOffer {
    public:
        virtual ~MoveOffer() = default;
        // True when it shows the offer; `then` runs once, later, if the user
        // declines or closes it. False when it shows nothing; `then` never runs.
        virtual bool run(std::function<void()> then) = 0;
    };

    class Onboarding {
    public:
        virtual ~Onboarding() = default;
        // Shows the first-run onboarding unless the user default "onboarded"
        // is true; whether it shows.
        virtual bool showIfNeeded(AppModel& model) = 0;
    };

    Picker* picker = nullptr;
    Settings* settings = nullptr;
    MoveOffer* moveOffer = nullptr;
    Onboarding* onboarding = nullptr;

    // The program's windows; empty until the program fills them in.
    static Windows& shared();
};

} // namespace quarn
