#pragma once

// A sample collector of the trend page: gathers every present value of one current between two
// trend points and gives their average when a point is due. Only the running sum and the number
// of samples are kept, so a gathering of any length costs the same small, fixed memory (a hidden
// curve's collector may gather for as long as a recording runs).

#include <QString>
#include <cstdint>

class clsCollectVals {
public:
    // Adds one sample to the present gathering. The caller's value is not changed.
    void AddNewVal(const double& dNewVal);
    // The average of the gathering rounded to two decimals (halves to the even neighbour); -1
    // when the gathering holds no sample.
    double GetAverage();
    // Starts a new, empty gathering.
    void ResetVals();

    QString Name() const { return m_name; }
    void setName(const QString& name) { m_name = name; }

    // Two fixed values, both 0, for index 0 and 1; any other index fails with error 9.
    double Data(int32_t i) const;
    // Always 1.
    int32_t Anzahl() const { return 1; }

    // The number of samples in the present gathering.
    int64_t sampleCount() const { return m_count; }

private:
    double m_total = 0;
    int64_t m_count = 0;
    QString m_name;
};
