#pragma once
// The agent's boxes and hand-overs, replaced for the agent tests: questions
// are answered by answerYes, every box is recorded, and the update and notice
// steps are only counted.
#include "stub/agent/stubau.h"

#include <functional>
#include <string>
#include <vector>

namespace agenttest {

struct RecordedSeams {
    std::vector<std::string> questions, captions, errors;
    std::vector<std::string> warnings; // "owner:text"
    std::function<void()> onQuestion;  // runs while a question is open
    bool answerYes = true;
    int updates = 0, informs = 0;

    void InstallSeams() {
        stubau::Boxes boxes;
        boxes.confirmYesNo = [this](const std::string& text, const std::string& caption) {
            questions.push_back(text);
            captions.push_back(caption);
            if (onQuestion) onQuestion();
            return answerYes;
        };
        boxes.errorMsg = [this](const std::string& text, const std::string&) {
            errors.push_back(text);
        };
        boxes.warningMsg = [this](int owner, const std::string& text, const std::string&) {
            warnings.push_back(std::to_string(owner) + ":" + text);
        };
        stubau::SetBoxes(boxes);
        stubau::HandOvers h;
        h.performAutoUpdate = [this] {
            ++updates;
            return false;
        };
        h.performAutoInform = [this] { ++informs; };
        stubau::SetHandOvers(h);
    }

    static void RemoveSeams() {
        stubau::SetBoxes({});
        stubau::SetHandOvers({});
    }
};

} // namespace agenttest
