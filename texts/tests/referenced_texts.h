#pragma once

// Every (section, number) of the language file that the program's code asks for. The shipped
// language file must hold each of them, non-empty, in every language it offers. Add the texts of
// new code here.

#include <initializer_list>
#include <vector>

struct ReferencedTexts {
    const char* object;
    std::vector<int> numbers;
};

inline const std::vector<ReferencedTexts>& referencedTexts()
{
    static const std::vector<ReferencedTexts> table = {
        // File names and the settings key path.
        {"Filename", {1, 2, 3, 4, 6, 7, 8, 9, 11, 12, 13, 14, 15, 18}},
        // Frame: menu captions, status texts, dialogs and messages.
        {"Rahmen",
         {1, 2, 3, 4, 5, 6, 7, 11, 12, 13, 14, 15, 16, 17, 21, 25, 26, 27, 31, 32, 33, 34, 35, 37, 38, 39, 40, 41,
          42, 43, 44, 48, 49, 52, 72, 76, 81, 82, 91, 92, 93, 120, 200, 204, 207, 208, 209, 210, 211, 212, 213, 220,
          221, 222, 223, 302, 304, 305, 308, 309, 311, 335, 336, 337, 338, 339, 340, 341}},
        // Project files: messages of the readers and the comment lines of both formats.
        {"Rahmen", {206, 217, 218, 219, 224, 231, 232, 233, 234, 235, 236, 238, 239, 240, 241, 251, 252, 254, 255, 256}},
        // The print dialog's line about the print server: an error for an answer and what it says,
        // more printers than are listed (the default among them, or none).
        {"Rahmen", {11311, 11312, 11313, 11314, 11315, 11316, 11317, 11318}},
        // About box address lines of both branding variants.
        {"About", {32, 33, 34, 35, 36, 38, 39, 42, 43, 44, 45, 46, 48, 49}},
        // Breaker data layer: neutral-conductor texts, unknown device, messages.
        {"DataLayer", {1, 2, 3, 4, 10, 11, 12, 32, 33, 34, 35, 36, 37}},
        // Breaker data layer: a settings update the trip unit refused or never confirmed.
        {"DataLayer", {10500}},
        // Breaker data layer: a command the trip unit refused or never confirmed, by its action.
        {"DataLayer", {10700, 10701, 10702, 10703, 10704}},
        // Breaker serial link.
        {"Tessik", {1, 2, 3, 4, 5}},
        // Display languages of the interface device.
        {"SprachenIxo", {1, 2, 3, 4, 5, 6}},
        // Log writers: the message of a log stopped by a failed write.
        {"ProtocolFile", {60}},
        // Ixo link and row maps: port and delete messages, verification names.
        {"DataLayerIxo", {1, 2, 25, 26, 27, 36, 37, 40, 41, 42, 43, 44, 45, 50}},
        // Ixo firmware image and update.
        {"DataLayerIxo", {4, 5, 6, 8, 9, 11, 12, 17, 18, 19, 20, 21, 22, 23, 24, 28, 29, 30, 31, 32, 33, 35, 38, 39, 51}},
        // Ixo firmware file refused: no end record, an end record with data, overlapping records.
        {"DataLayerIxo", {9800, 9801, 9802}},
        // Ixo data layer: failure box, firmware monitor texts, refused firmware version.
        {"DataLayerIxo", {3, 13, 14, 15, 16, 34}},
        // Ixo upload or version read that the device ended before its record arrived.
        {"DataLayerIxo", {10100}},
        {"Druckvorlage", {9, 12}},
        {"KyrIxoControl", {70, 82, 83, 84, 180, 181, 182, 183, 184, 185, 186, 187, 193, 236, 239, 280, 605}},
        // Main control: titles, page captions, context menu, messages, parameter tooltips.
        {"KyrIxoControl",
         {1, 16, 17, 19, 20, 33, 35, 39, 41, 48, 49, 50, 51, 52, 53, 56, 57,
          58, 59, 60, 63, 64, 66, 90, 91, 111, 112, 113, 119, 120, 121, 123, 124, 125,
          126, 127, 128, 129, 130, 131, 132, 133, 202, 244, 245, 274, 330, 331, 332, 333, 334, 335,
          336, 337, 338, 339, 340, 350, 351, 352, 353, 354, 360, 361, 362, 363, 364, 365, 366,
          367, 391, 392, 393, 394, 395, 396, 397, 398, 399, 400, 401, 402, 420, 421, 422, 423,
          424, 430, 471, 472, 597, 598,
          // Trip-curve page, Ixo page of breaker parameters, lamp tooltips, identification.
          13, 18, 36, 37, 38, 102, 103, 104, 105, 106, 107, 114, 201, 205, 206, 380, 381, 382, 383, 384,
          385, 386, 387, 388, 389, 390, 417, 599, 600, 602, 603, 612, 620, 639, 641}},
        // The box of a trend file that cannot be read and its causes, one per cause the trend
        // file reader names (the last: a breaker type that is no UTF-8 text).
        {"KyrIxoControl", {10340, 10341, 10342, 10343, 10344, 10345, 10346, 10347, 10348, 10349, 10350, 10351,
                           10352, 10353, 10354, 10355}},
        // A trend file's unit column that names what no breaker has (its fields by name), and a
        // value column holding a current no breaker carries.
        {"KyrIxoControl", {11020, 11021, 11022, 11023, 11024, 11025, 11026, 11027, 11028, 11150, 11151}},
        {"KyrIxoControl", {11020, 11021, 11022, 11023, 11024, 11025, 11026, 11027, 11028}},
        // Comment page: apply the typed comment before a print or a save?
        {"KyrIxoControl", {11200}},
        // Trip-curve page: the curve name in Ixo mode; I2t on and off in the legend.
        {"Rahmen", {61}},
        {"Druckvorlage", {58, 59}},
        // Print and preview: the title and lines of a print that could not be prepared, and the
        // print page's word for a project changed since its file was saved.
        {"Rahmen", {10780, 10781, 10782, 10783}},
        {"Druckvorlage", {10810}},
        // Print page: a settings list with positions outside the type's lists.
        {"Druckvorlage", {11201}},
        // Main control: live-data, currents, diagnosis overview and record pages.
        {"KyrIxoControl",
         {21, 22, 27, 28, 29, 30, 31, 32, 40, 42, 43, 44, 45, 46, 92, 93, 94, 95, 250, 251, 252, 253, 254,
          403, 404, 405, 406, 407, 408, 409, 410, 411, 412, 413, 414, 415, 416, 560, 562, 564, 566, 568, 570,
          571, 572, 573, 574, 579, 580, 581, 582, 583, 584, 585, 586}},
        // Logging panels: captions, tooltips, take-over messages; the log's word for a clear flag
        // enters their size estimate.
        {"ProtocolControl",
         {1,  2,  3,  4,  5,  6,  7,  10, 11, 12, 13, 14, 15,  16,  17,  18,  19,  20,  21,  22,  23,  24,  25, 26,
          27, 28, 29, 30, 31, 32, 33, 34, 79, 80, 81, 82, 83,  84,  85,  86,  87,  88,  89,  90,  91,  92,  93, 94,
          95, 96, 97, 98, 99, 100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 116, 117, 118}},
        {"ProtocolFile", {48}},
        // Ixo settings and control-functions pages, the download record and its checks.
        {"KyrIxoControl",
         {67, 68, 69, 71, 72, 73, 74, 75, 76, 77, 78, 81, 116, 117, 230, 237, 238, 281, 282, 283, 284, 303, 304, 305,
          306, 307, 308, 440, 441, 442, 443, 444, 445, 446, 447, 448, 449, 450, 451, 458, 459, 460, 461, 462, 463,
          473, 492, 493, 494, 495, 496, 520, 535, 590, 591, 592, 594, 595, 596, 662, 15, 470}},
        {"Motorstarter", {99, 100, 101, 102, 103}},
        {"DefaultDisplay", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}},
        // Workbook export panel, its export control and the path dialog.
        {"KyrIxoControl", {627, 628, 629, 630, 631, 632, 633, 634, 635, 636, 638, 642, 650, 651, 652, 653, 654}},
        {"Rahmen", {338}},
        // Device window: captions, link states, database check, log windows and log columns.
        {"Filename", {17}},
        {"Rahmen", {60, 61, 62, 63, 64, 65, 71, 73, 74, 101, 102, 103, 104, 214, 215, 216, 310, 320, 321, 327, 328,
                    329, 330, 331, 332, 333, 390}},
        // Device window: what the status line says of an online unit of which nothing is read.
        {"Rahmen", {11350, 11351, 11352, 11353}},
        {"KyrIxoControl", {9, 13}},
        {"ProtocolFile", {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18,
                          19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36,
                          37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52}},
        // Main control, trend page: captions, tooltips, axis titles, questions, printout.
        {"KyrIxoControl",
         {183, 604, 605, 606, 607, 608, 609, 610, 611, 612, 613, 614, 615, 616, 617, 618, 619, 621, 622, 623,
          624, 625, 626, 637, 639, 640, 643, 645, 646, 647, 661}},
        // Main control, Ixo breaker type selection and the inputs and outputs control.
        {"KyrIxoControl",
         {1,   2,   3,   4,   5,   6,   7,   10,  11,  12,  13,  101, 104, 105, 106, 108, 109, 110, 111, 120, 134,
          140, 141, 142, 143, 169, 170, 270, 271, 272, 273, 274, 452, 453, 454, 455, 456, 457, 464, 465, 466,
          467, 468, 469, 473, 480, 481, 482, 483, 484, 485, 486, 487, 488, 489, 520, 521, 522, 523, 524, 525,
          526, 527, 528, 529, 530, 531, 532, 536, 538, 539, 540, 542, 543, 544, 545, 550, 551, 552, 720, 721}},
        {"QAssignment", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}},
        // Simulation panels: the current and trip simulator's captions and tooltips.
        {"DemoControl", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}},
        // Device window in Ixo mode: link states, results, the COM error and the delete question.
        {"Rahmen", {17, 75, 76, 77, 78, 79, 80, 83, 200, 201, 202, 203, 306, 307}},
        {"DataLayerIxo", {9, 33}},
        // Simulation windows of demo mode and the demo data file.
        {"Filename", {19}},
        {"Rahmen", {323, 325, 326, 760}},
        {"KyrIxoControl", {36}},
        // Print page: the replacement files (the stylesheet's own texts are checked with it).
        {"Filename", {10, 21}},
        // A save that failed: the cause, the file and what was being saved.
        {"Rahmen", {9400, 9401, 9402, 9403, 9404, 9406, 9410, 9411, 9412, 9413, 9414, 9415, 9416, 10940, 10941}},
        // A home that cannot be used: its name is no text, none is set, a relative path.
        {"Rahmen", {10755, 10756, 10870, 10871, 10872, 10873, 10942, 10943, 10944}},
    };
    return table;
}

// Menu captions: "_" marks the access key.
inline const std::vector<int>& menuCaptionTexts()
{
    static const std::vector<int> numbers = {1,  2,  3,  4,  5,  6,  7,  11, 12, 13, 14, 15, 16, 17, 21, 25, 26,
                                             27, 31, 32, 33, 34, 35, 37, 38, 39, 40, 41, 42, 43, 44, 48, 49};
    return numbers;
}
