/*
 * Gives a datafile's records collection the class name it reports.
 */
#include "DatafileRecordsData.h"

QString DatafileRecordsData::className() const
{
    return QStringLiteral("DatafileRecordsData");
}
