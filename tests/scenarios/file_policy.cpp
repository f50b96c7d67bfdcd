// file_policy.cpp -- members meeting existing files: freshen, update, only-new,
// overwrite questions and their answers, new names, folder creation, appending,
// and a run that ends in the middle.
#include "expected_text.h"
#include "fixtures.h"
#include "scenario.h"

using namespace e2e;
using kov::Bytes;
using kov::dos_stamp;
using kov::MemberSpec;
using kov::stored_member;
using kov::to_bytes;

namespace {

// DOS stamps count seconds in twos, so 11:59:58 is the nearest time before the 12:00:00 that
// standard_stamp holds. A file with this stamp tests the boundary: one step earlier counts as
// older, the same time does not.
const uint32_t older = dos_stamp(1997, 11, 16, 11, 59, 58);  // one DOS step before
// Weeks later than the member's stamp, so a file carrying it takes the "is same or newer" branch
// wherever ages are compared.
const uint32_t newer = dos_stamp(1998, 1, 1, 0, 0, 0);

// 13 bytes. The expected comparison(13, ..., 4, ...) lines below repeat this length and the 4
// bytes of old_text, so a change to either text means changing those numbers too.
const Bytes readme = to_bytes("Hello, world\n");
// Differs from readme in content and length, so the content expected after a run shows whether the
// file was replaced or kept.
const Bytes old_text = to_bytes("old\n");

// Built from readme during start-up. Objects of one file are initialised from top to bottom, so
// this has to stay below readme.
const Bytes one_member = archive_of({stored_member("README.TXT", readme, standard_stamp)});

// Describes a file that is on disk before the run. Its content is old_text whatever the stamp, so
// cases differ only in the file's age and path.
SetupFile existing(uint32_t stamp, const std::string &path = "README.TXT")
{
    return {.path = path, .content = old_text, .stamp = stamp};
}

// What a member written under its own name prints: the name, the progress and the verdict. Cases
// that write to another name build the line themselves, because extracting() then takes the target
// name as well.
std::string extracted_readme() { return extracting("README.TXT") + stored_progress() + ok(); }

// The ending of a run that extracts nothing and counts one error: a plain skip is an error too.
// Cases that also fail to open a file, or that decline a new name, count two and spell out their
// own ending.
const std::string nothing_done = "    0 file(s)\n\nFound     1 error(s)!\n";

// Runs the same one-member archive against a missing, older, equally old or newer README.TXT under
// different switches. Where -y is given no question appears and no input is needed; elsewhere the
// input holds one line for each question in the expected output.
void add_switch_rules(std::vector<Scenario> &list)
{
    // With -f a member only refreshes what is already there, so nothing may be created, and the
    // run ends with exit code 1. Designated initialisers have to follow the order in which
    // Scenario declares its fields; fields left out keep their defaults.
    list.push_back({.name = "freshen_skips_a_missing_file",
                    .archive = one_member,
                    .args = {"-f", "-y"},
                    .output = standard_processing() + shown("README.TXT") + " does not exist, Skipped README.TXT\n" + nothing_done,
                    .exit_code = 1,
                    .files = {{.path = "README.TXT", .absent = true}}});
    // The existing file is one DOS step older, which is enough to be replaced. The stamp is
    // checked as well as the content: the new file carries the member's time, not the time of the
    // run.
    list.push_back({.name = "freshen_replaces_an_older_file",
                    .archive = one_member,
                    .args = {"-f", "-y"},
                    .output = standard_processing() + extracted_readme() + "    1 file(s)\n",
                    .setup = {existing(older)},
                    .files = {{.path = "README.TXT", .content = readme, .stamp = standard_stamp}}});
    // Together with the case before, this fixes the limit: 11:59:58 is replaced, 12:00:00 is kept.
    // Equal times count as "same or newer".
    list.push_back({.name = "freshen_keeps_a_file_of_the_same_time",
                    .archive = one_member,
                    .args = {"-f", "-y"},
                    .output = standard_processing() + shown("README.TXT") + " is same or newer, Skipped README.TXT\n" + nothing_done,
                    .exit_code = 1,
                    .setup = {existing(standard_stamp)},
                    .files = {{.path = "README.TXT", .content = old_text}}});
    // The difference from -f: the same missing file that freshen skips is created by -u.
    list.push_back({.name = "update_creates_a_missing_file",
                    .archive = one_member,
                    .args = {"-u", "-y"},
                    .output = standard_processing() + extracted_readme() + "    1 file(s)\n",
                    .files = {{.path = "README.TXT", .content = readme}}});
    // Without -y, being older only makes the file a candidate. The first "y" answers "Continue
    // extraction?" and the second answers the overwrite question, which follows the comparison of
    // both sizes and times.
    list.push_back({.name = "update_asks_before_replacing_an_older_file",
                    .archive = one_member,
                    .args = {"-u"},
                    .input = "y\ny\n",
                    .output = standard_processing() + "Continue extraction? " + comparison(13, standard_stamp, 4, older) +
                              shown("README.TXT") + " exists, Overwrite? " + extracted_readme() + "    1 file(s)\n",
                    .setup = {existing(older)},
                    .files = {{.path = "README.TXT", .content = readme}}});
    // The age check comes before any overwriting, so -y does not force the replacement here: -u
    // still skips a newer file.
    list.push_back({.name = "update_keeps_a_newer_file",
                    .archive = one_member,
                    .args = {"-u", "-y"},
                    .output = standard_processing() + shown("README.TXT") + " is same or newer, Skipped README.TXT\n" + nothing_done,
                    .exit_code = 1,
                    .setup = {existing(newer)},
                    .files = {{.path = "README.TXT", .content = old_text}}});
    // The file is older, so -f or -u would replace it. That it is skipped, with "exists" as the
    // reason, shows that -n goes by existence and not by age.
    list.push_back({.name = "only_new_keeps_every_existing_file",
                    .archive = one_member,
                    .args = {"-n", "-y"},
                    .output = standard_processing() + shown("README.TXT") + " exists, Skipped README.TXT\n" + nothing_done,
                    .exit_code = 1,
                    .setup = {existing(older)},
                    .files = {{.path = "README.TXT", .content = old_text}}});
    // -u alone would skip this newer file, as above. With -c the age no longer decides: it only
    // changes the wording of the question to "is same or newer", and the answer "y" replaces the
    // file.
    list.push_back({.name = "skip_time_check_asks_whatever_the_age",
                    .archive = one_member,
                    .args = {"-u", "-c"},
                    .input = "y\ny\n",
                    .output = standard_processing() + "Continue extraction? " + comparison(13, standard_stamp, 4, newer) +
                              shown("README.TXT") + " is same or newer, Overwrite? " + extracted_readme() +
                              "    1 file(s)\n",
                    .setup = {existing(newer)},
                    .files = {{.path = "README.TXT", .content = readme}}});
    // With neither -f, -u nor -n, age does not matter: even a newer file is replaced, and neither
    // the comparison nor a question is printed.
    list.push_back({.name = "assume_yes_replaces_silently",
                    .archive = one_member,
                    .args = {"-y"},
                    .output = standard_processing() + extracted_readme() + "    1 file(s)\n",
                    .setup = {existing(newer)},
                    .files = {{.path = "README.TXT", .content = readme}}});
    // -zo silences the overwrite question alone. "Continue extraction?" is still asked, so the
    // input needs exactly one line, where -y needs none.
    list.push_back({.name = "yes_to_overwrite_replaces_silently",
                    .archive = one_member,
                    .args = {"-zo"},
                    .input = "y\n",
                    .output = standard_processing() + "Continue extraction? " + extracted_readme() + "    1 file(s)\n",
                    .setup = {existing(newer)},
                    .files = {{.path = "README.TXT", .content = readme}}});
}

// Uses two members that both meet an older file, so that the effect of an answer on the next
// question can be seen. The expected output runs straight from a prompt to the next text, because
// redirected answers are not echoed.
void add_answers(std::vector<Scenario> &list)
{
    Bytes two = archive_of({stored_member("A.TXT", readme, standard_stamp), stored_member("B.TXT", readme, standard_stamp)});
    // The comparison line belongs to the question: it is printed again each time a member meets an
    // existing file. Both files are older, hence "exists" and not "is same or newer".
    std::string question_a = comparison(13, standard_stamp, 4, older) + shown("A.TXT") + " exists, Overwrite? ";
    std::string question_b = comparison(13, standard_stamp, 4, older) + shown("B.TXT") + " exists, Overwrite? ";
    std::vector<SetupFile> both = {existing(older, "A.TXT"), existing(older, "B.TXT")};
    // "g" is given at A.TXT and must hold for B.TXT as well. The proof is that question_b is
    // missing from the expected output although B.TXT is replaced.
    list.push_back({.name = "global_answers_every_later_question",
                    .archive = two,
                    .input = "y\ng\n",
                    .output = standard_processing() + "Continue extraction? " + question_a + extracting("A.TXT") +
                              stored_progress() + ok() + extracting("B.TXT") + stored_progress() + ok() +
                              "    2 file(s)\n",
                    .setup = both,
                    .files = {{.path = "A.TXT", .content = readme}, {.path = "B.TXT", .content = readme}}});
    // "?" explains the answers; unknown answers ring the bell. Global is no answer
    // to "Continue extraction? ".
    list.push_back({.name = "help_and_unknown_answers",
                    .archive = two,
                    .input = "?\ng\nyess\ny \nye\n?\nYES\nN\n",
                    .output = standard_processing() + "Continue extraction? Yes, No, or Quit? \aYes, No, or Quit? "
                                               "\aYes, No, or Quit? \aYes, No, or Quit? " +
                              question_a + "Yes, No, Quit, Always, Skip, Global, Command? " + extracting("A.TXT") +
                              stored_progress() + ok() + question_b + "OK to extract to a new filename? " +
                              "\nCan't read file or unexpected end of file\n",
                    .exit_code = 2,
                    .setup = both});
    // Discarding type-ahead concerns the keyboard only: redirected answers stay.
    list.push_back({.name = "erase_type_ahead_keeps_redirected_answers",
                    .archive = two,
                    .args = {"-zr"},
                    .input = "y\ny\ny\n",
                    .output = standard_processing() + "Continue extraction? " + question_a + extracting("A.TXT") +
                              stored_progress() + ok() + question_b + extracting("B.TXT") + stored_progress() + ok() +
                              "    2 file(s)\n",
                    .setup = both});
    // The answers are "y" to continue, "y" for A.TXT and "q" for B.TXT. Work already done stays:
    // A.TXT has the new content and B.TXT the old. The output stops at the question, without a
    // count of files, though one was extracted.
    list.push_back({.name = "quit_in_the_middle_of_a_run",
                    .archive = two,
                    .input = "y\ny\nq\n",
                    .output = standard_processing() + "Continue extraction? " + question_a + extracting("A.TXT") +
                              stored_progress() + ok() + question_b,
                    .exit_code = 1,
                    .setup = both,
                    .files = {{.path = "A.TXT", .content = readme}, {.path = "B.TXT", .content = old_text}},
                    .exact_tree = true});
    // The input runs out at the first overwrite question. This is not treated as a "no" or a quit:
    // it prints an error and ends with exit code 2, where quitting gives 1, and A.TXT must still
    // hold its old content.
    list.push_back({.name = "end_of_input_in_the_middle_of_a_run",
                    .archive = two,
                    .input = "y\n",
                    .output = standard_processing() + "Continue extraction? " + question_a +
                              "\nCan't read file or unexpected end of file\n",
                    .exit_code = 2,
                    .setup = both,
                    .files = {{.path = "A.TXT", .content = old_text}, {.path = "B.TXT", .content = old_text}},
                    .exact_tree = true});
    // Standard input from the NUL device ends at the first question, as an empty file
    // does (on DOS the device gives no line and no end).
    list.push_back({.name = "standard_input_from_the_null_device",
                    .archive = two,
                    .output = standard_processing() + "Continue extraction? " +
                              "\nCan't read file or unexpected end of file\n",
                    .exit_code = 2,
                    .setup = both,
                    .files = {{.path = "A.TXT", .content = old_text}, {.path = "B.TXT", .content = old_text}},
                    .exact_tree = true,
                    .input_from_nul = true});
    // A "no" here ends the run before any member is looked at: no comparison, no count of files,
    // and the same exit code 1 as quitting later.
    list.push_back({.name = "no_to_continue_extraction",
                    .archive = two,
                    .input = "n\n",
                    .output = standard_processing() + "Continue extraction? ",
                    .exit_code = 1,
                    .exact_tree = true});
}

// Covers what follows a refused overwrite: a new name may be offered, given, left empty or
// declined. Each input therefore begins with "y" to continue and "n" to the overwrite question.
void add_new_names(std::vector<Scenario> &list)
{
    // The output shared by all these cases, up to and including the overwrite question. It fits
    // only while each case sets up README.TXT with the older stamp.
    std::string asked = standard_processing() + "Continue extraction? " + comparison(13, standard_stamp, 4, older) +
                        shown("README.TXT") + " exists, Overwrite? ";
    // The third answer accepts the offer and the fourth line is the name itself. The member goes
    // to NEW.TXT and README.TXT must keep its old content.
    list.push_back({.name = "new_name_for_a_member",
                    .archive = one_member,
                    .input = "y\nn\ny\nNEW.TXT\n",
                    .output = asked + "OK to extract to a new filename? Enter new filename (C/R skips): " +
                              extracting("README.TXT", "NEW.TXT") + stored_progress() + ok() + "    1 file(s)\n",
                    .setup = {existing(older)},
                    .files = {{.path = "README.TXT", .content = old_text}, {.path = "NEW.TXT", .content = readme}},
                    .exact_tree = true});
    // The new name passes through the same check as the first one. OTHER.TXT is newer, so the
    // second question reads "is same or newer", and the fifth input line answers it.
    list.push_back({.name = "new_name_that_exists_asks_again",
                    .archive = one_member,
                    .input = "y\nn\ny\nOTHER.TXT\ny\n",
                    .output = asked + "OK to extract to a new filename? Enter new filename (C/R skips): " +
                              comparison(13, standard_stamp, 4, newer) + shown("OTHER.TXT") +
                              " is same or newer, Overwrite? " + extracting("README.TXT", "OTHER.TXT") +
                              stored_progress() + ok() + "    1 file(s)\n",
                    .setup = {existing(older), existing(newer, "OTHER.TXT")},
                    .files = {{.path = "OTHER.TXT", .content = readme}}});
    // The fourth input line is empty, which the prompt defines as a skip. The run counts two
    // errors for this one member, so nothing_done, with its single error, does not fit.
    list.push_back({.name = "empty_new_name_skips_the_member",
                    .archive = one_member,
                    .input = "y\nn\ny\n\n",
                    .output = asked + "OK to extract to a new filename? Enter new filename (C/R skips): "
                                      "Skipped README.TXT\n    0 file(s)\n\nFound     2 error(s)!\n",
                    .exit_code = 1,
                    .setup = {existing(older)},
                    .files = {{.path = "README.TXT", .content = old_text}}});
    // Declining the offer ends like an empty name, also with two errors, but the prompt for the
    // name itself never appears.
    list.push_back({.name = "no_new_name_skips_the_member",
                    .archive = one_member,
                    .input = "y\nn\nn\n",
                    .output = asked + "OK to extract to a new filename? Skipped README.TXT\n    0 file(s)\n\n"
                                      "Found     2 error(s)!\n",
                    .exit_code = 1,
                    .setup = {existing(older)}});
    // With -zn a refused overwrite leads straight to the skip, so two input lines are enough. Only
    // one error is counted here, against two when the offer is made and declined.
    list.push_back({.name = "yes_new_name_letter_skips_without_asking",
                    .archive = one_member,
                    .args = {"-zn"},
                    .input = "y\nn\n",
                    .output = asked + "Skipped README.TXT\n" + nothing_done,
                    .exit_code = 1,
                    .setup = {existing(older)}});
}

// Covers members whose folders do not exist yet. Names in the archive and in the output use
// backslashes, while the paths checked on disk use forward slashes.
void add_directories(std::vector<Scenario> &list)
{
    // Three missing levels, so that a question asked once per folder would show up as extra
    // output.
    Bytes deep = archive_of({stored_member("A\\B\\C\\FILE.TXT", readme, standard_stamp)});
    std::string deep_line = extracting("A\\B\\C\\FILE.TXT") + stored_progress() + ok();
    // The second "y" covers A, A/B and A/B/C together, and the question names the member's whole
    // path and not a single folder.
    list.push_back({.name = "one_question_creates_every_folder",
                    .archive = deep,
                    .input = "y\ny\n",
                    .output = standard_processing() + "Continue extraction? " + shown("A\\B\\C\\FILE.TXT") +
                              ", Create this directory? " + deep_line + "    1 file(s)\n",
                    .files = {{.path = "A/B/C/FILE.TXT", .content = readme}},
                    .exact_tree = true});
    // -zc removes only the folder question; the first line of input still answers "Continue
    // extraction?".
    list.push_back({.name = "yes_to_folders_letter_creates_without_asking",
                    .archive = deep,
                    .args = {"-zc"},
                    .input = "y\n",
                    .output = standard_processing() + "Continue extraction? " + deep_line + "    1 file(s)\n",
                    .files = {{.path = "A/B/C/FILE.TXT", .content = readme}}});
    // Refusing the folders makes the open fail, and a failed open offers a new name just as a
    // refused overwrite does. Hence three answers: "y" to continue, "n" to the folders, "n" to the
    // new name. The failed open and the skip give two errors.
    list.push_back({.name = "declined_folders_leave_the_member_unopened",
                    .archive = deep,
                    .input = "y\nn\nn\n",
                    .output = standard_processing() + "Continue extraction? " + shown("A\\B\\C\\FILE.TXT") +
                              ", Create this directory? Can't open A\\B\\C\\FILE.TXT\n"
                              "OK to extract to a new filename? Skipped A\\B\\C\\FILE.TXT\n"
                              "    0 file(s)\n\nFound     2 error(s)!\n",
                    .exit_code = 1,
                    .exact_tree = true});
    // An ordinary file named A stands where the folder should go. Three messages are printed but
    // two errors counted, and under -y no new name is offered. The file A must come through
    // unchanged.
    list.push_back({.name = "path_component_that_is_a_file",
                    .archive = archive_of({stored_member("A\\FILE.TXT", readme, standard_stamp)}),
                    .args = {"-y"},
                    .output = standard_processing() + "Can't make directory A\nCan't open A\\FILE.TXT\nSkipped A\\FILE.TXT\n"
                                               "    0 file(s)\n\nFound     2 error(s)!\n",
                    .exit_code = 1,
                    .setup = {{.path = "A", .content = old_text}},
                    .files = {{.path = "A", .content = old_text}},
                    .exact_tree = true});
}

// A member whose first part lay in an earlier volume is appended to the file
// already there, at its recorded position.
void add_continuations(std::vector<Scenario> &list)
{
    MemberSpec part = stored_member("PART.DAT", Bytes(50, 'B'), standard_stamp);
    part.flags = kov::flag_extended_position;
    // Has to equal the length of the PART.DAT that the cases below set up: 100 bytes are there, so
    // the member's 50 bytes begin right at its end.
    part.extended_file_position = 100;
    Bytes archive = archive_of({part});
    // The file has the member's own stamp, which a continuation requires. The question offers to
    // append instead of overwriting, and the second "y" accepts it.
    list.push_back({.name = "continuation_appended_at_its_position",
                    .archive = archive,
                    .input = "y\ny\n",
                    .output = standard_processing() + "Continue extraction? " + shown("PART.DAT") +
                              " exists, Append at position 100? Extracting " + shown("PART.DAT") +
                              " at position 100  " + stored_progress() + ok() + "    1 file(s)\n",
                    .setup = {{.path = "PART.DAT", .content = Bytes(100, 'A'), .stamp = standard_stamp}},
                    .files = {{.path = "PART.DAT", .content = [] {
                                   // The expected file is 100 bytes of 'A' followed by 50 of 'B',
                                   // 150 in all: the old part untouched and the new part after it.
                                   // The lambda is called on the spot, since the two steps do not
                                   // fit in one initialiser.
                                   Bytes whole(100, 'A');
                                   whole.insert(whole.end(), 50, 'B');
                                   return whole;
                               }()}}});
    // Without the first part the member is skipped, not written as a new file, even under -y.
    // Otherwise a file would appear that lacks its first 100 bytes.
    list.push_back({.name = "continuation_without_its_file",
                    .archive = archive,
                    .args = {"-y"},
                    .output = standard_processing() + shown("PART.DAT") + " does not exist, Skipped PART.DAT\n" + nothing_done,
                    .exit_code = 1,
                    .exact_tree = true});
    // The length still fits the position, so the stamp, one DOS step off, is the only reason to
    // refuse. -y does not override it, and the run counts two errors where a missing file counts
    // one.
    list.push_back({.name = "continuation_of_another_date_under_assume_yes",
                    .archive = archive,
                    .args = {"-y"},
                    .output = standard_processing() + shown("PART.DAT") +
                              " is not the same date/time, Skipped PART.DAT\n    0 file(s)\n\nFound     2 error(s)!\n",
                    .exit_code = 1,
                    .setup = {{.path = "PART.DAT", .content = Bytes(100, 'A'), .stamp = older}}});
}

// DOSBox, run as root, sees every file as writable: these run on the host and under
// FreeDOS only.
void add_read_only_targets(std::vector<Scenario> &list)
{
    // Shared by both cases below, which differ only in the -m switch. The file is older and -y is
    // given, so neither its age nor a question can be what keeps it from being replaced.
    SetupFile locked = existing(older);
    locked.read_only = true;
    // -y agrees to overwrite but does not lift the protection: the open fails, the member is
    // skipped, and the file must keep both its content and its read-only state.
    list.push_back({.name = "read_only_file_is_not_overwritten",
                    .archive = one_member,
                    .args = {"-y"},
                    .output = standard_processing() + "Can't open README.TXT\nSkipped README.TXT\n    0 file(s)\n\n"
                                               "Found     2 error(s)!\n",
                    .exit_code = 1,
                    .setup = {locked},
                    .files = {{.path = "README.TXT", .content = old_text, .read_only = true}},
                    .target = Target::host_only,
                    .freedos_too = true});
    // Adding -m makes the same run succeed. The file is also expected to be writable afterwards,
    // so the protection does not carry over to the new content.
    list.push_back({.name = "overwrite_read_only_switch",
                    .archive = one_member,
                    .args = {"-y", "-m"},
                    .output = standard_processing() + extracted_readme() + "    1 file(s)\n",
                    .setup = {locked},
                    .files = {{.path = "README.TXT", .content = readme, .read_only = false}},
                    .target = Target::host_only,
                    .freedos_too = true});
}

// Gathers the groups into one list, each function appending its own cases. A new group takes
// effect only once it is called here.
std::vector<Scenario> scenarios()
{
    std::vector<Scenario> list;
    add_switch_rules(list);
    add_answers(list);
    add_new_names(list);
    add_directories(list);
    add_continuations(list);
    add_read_only_targets(list);
    return list;
}

// Hands the scenarios over during start-up, with no call from elsewhere in the file. It stands
// last because scenarios() uses one_member and the other constants above, which are initialised in
// order of definition.
Register registration(scenarios);

}  // namespace
