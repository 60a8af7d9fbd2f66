#pragma once

// A URL session answering from a table, at once or when the test says.

#include "platform/UrlSession.h"

#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace quarn::test {

class FakeUrlSession : public UrlSession {
public:
    struct Answer {
        std::optional<UrlError> error{};
        std::string body{};
    };

    // Answers by address; an address without one gets no answer.
    std::map<std::string, Answer> answers;
    // While set, requests wait for answerHeld() instead of being answered
    // inside the call.
    bool holding = false;
    // Every address asked, in order.
    std::vector<std::string> requests;

    std::size_t held() const { return m_held.size(); }
    // Answers the requests held so far, oldest first.
    void answerHeld()
    {
        auto held = std::move(m_held);
        m_held.clear();
        for (auto& answer : held)
            answer();
    }

    void data(const std::string& url, DataCompletion completion) override
    {
        requests.push_back(url);
        deliver([this, url, completion = std::move(completion)] {
            const Answer answer = answerFor(url);
            if (answer.error)
                completion(*answer.error);
            else
                completion(answer.body);
        });
    }

    void download(const std::string& url, const std::filesystem::path& file, DownloadCompletion completion) override
    {
        requests.push_back(url);
        deliver([this, url, file, completion = std::move(completion)] {
            const Answer answer = answerFor(url);
            if (answer.error) {
                completion(answer.error);
                return;
            }
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out << answer.body;
            out.close();
            completion(out ? std::nullopt : std::optional(UrlError{std::nullopt, "cannot write the file"}));
        });
    }

private:
    Answer answerFor(const std::string& url) const
    {
        const auto it = answers.find(url);
        return it != answers.end() ? it->second : Answer{UrlError{std::nullopt, "Host unreachable"}, {}};
    }

    void deliver(std::function<void()> answer)
    {
        if (holding)
            m_held.push_back(std::move(answer));
        else
            answer();
    }

    std::vector<std::function<void()>> m_held;
};

} // namespace quarn::test
