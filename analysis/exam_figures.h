#pragma once
// A subject's figures beyond the fourteen, from how each class's scores
// spread: 三率一分 at the lines, each class against the whole grade (均分差,
// 超均率, its ranks by each rate), the paper's 难度 and 区分度, the
// segments, and the whole grade's 一分一段. Formed from the scores'
// exact decimals, so a gap of 3.25 is 3.25 and no binary 3.2499999...

#include "analysis/analysis.h"
#include "analysis/exam_rules.h"
#include "analysis/score_distribution.h"

#include <vector>

namespace tallimer::analysis {

// The subject's lines and segments, and its whole grade's 一分一段 from
// grade, the whole grade's scores (all classes' together; for a table of
// one class, its own).
void SetExamRules(Subject& subject, const Distribution& grade, const ExamRules& rules, char decimalMark);

// The figures of row, one of subject's rows (its fourteen filled already),
// from its scores, against the whole grade's.
//
// 区分度 takes the top and the bottom 27 % of a class's students, rounded
// half up to whole students (27 % of 30 is 8.1: 8 students); it has none
// below 2 students.
void AddExamFigures(const Subject& subject, ClassRow& row, const Distribution& spread, const Distribution& grade,
                    char decimalMark);

// Ranks the classes of a subject by each rate, as RankByMean ranks them by
// mean: the highest share first (the lowest for 低分), equal shares
// sharing a rank. Shares are compared exactly, not as texts.
void RankByRates(Subject& subject);

} // namespace tallimer::analysis
