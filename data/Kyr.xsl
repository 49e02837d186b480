<?xml version="1.0" encoding="UTF-8"?>
<!--
  The print page of a Kestavo project file: a breaker project (root element Kyr) or an Ixo project
  (root element Ixo). Before each use the program puts the print texts of the selected language in
  place of the text markers, the date form of KyrPrintDate.txt in place of the plain date output
  and the number form of KyrPrintNumber.txt in place of the plain value output. The page keeps to
  plain HTML: tables, headings, paragraphs and line breaks.

  The program lends the page seven functions (namespace urn:kestavo:print): k:text(object, number)
  gives a language text of the selected language (the names the program shows for coded values:
  the trip-unit functions, the neutral conductor, motor functions, output conditions, display
  lines), k:date(text) a date of the form YYYY-MM-DD in the user's short date form,
  k:number(text, pattern) a number in the pattern the pages use for it ('##0.0#' for currents)
  and k:value(text) a value of the device database as the pages show it; both write the user's
  decimal sign. k:lines(text) gives the lines of a text as `line` elements, k:saved() whether
  the project on the page was saved or opened (its root then names the time its file was saved)
  and k:changed() whether it has changed since. Every coded field of a project prints as its name; a code the
  page does not know prints as "unknown".
-->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform" xmlns:k="urn:kestavo:print" exclude-result-prefixes="k">
<xsl:output method="html" encoding="UTF-16" indent="yes"/>
<xsl:strip-space elements="*"/>

<xsl:template match="/">
<html>
<head>
<title><xsl:apply-templates select="Kyr|Ixo" mode="title"/></title>
</head>
<body style="font-family: 'DejaVu Sans', sans-serif; font-size: 9pt;">
<xsl:apply-templates select="Kyr|Ixo"/>
</body>
</html>
</xsl:template>

<!-- ===== Shared pieces ===== -->

<xsl:template match="Kyr|Ixo" mode="title">
<xsl:choose>
<xsl:when test="self::Kyr">Text(740)</xsl:when>
<xsl:otherwise>Text(741)</xsl:otherwise>
</xsl:choose>
<xsl:if test="string(Identifikation/Kommentar/@Bezeichnung)">
<xsl:text> - </xsl:text>
<xsl:value-of select="Identifikation/Kommentar/@Bezeichnung"/>
</xsl:if>
</xsl:template>

<xsl:template name="heading">
<h1><xsl:apply-templates select="." mode="title"/></h1>
<p><xsl:choose>
<xsl:when test="k:saved()">Text(742)
<xsl:value-of select="@Datum"/>
<xsl:text> </xsl:text>
<xsl:value-of select="@Uhrzeit"/>
<xsl:if test="k:changed()"><xsl:text>, </xsl:text>Text(10810)</xsl:if>
</xsl:when>
<xsl:otherwise>Text(10802)</xsl:otherwise>
</xsl:choose>
<xsl:text> - Text(743) </xsl:text>
<xsl:value-of select="@devicelistversion"/>
</p>
</xsl:template>

<!-- A value with its unit or reference quantity. A unit follows numbers only; the words the
     device database uses for positions without a number print as the program shows them. -->
<xsl:template name="value-unit">
<xsl:param name="unit" select="@Unit"/>
<xsl:param name="depends" select="@Depends"/>
<xsl:choose>
<xsl:when test="@Wert = 'undef'"><xsl:value-of select="k:text('KyrIxoControl', 202)"/></xsl:when>
<xsl:when test="@Wert = 'o.Bi.'"><xsl:value-of select="k:text('KyrIxoControl', 112)"/></xsl:when>
<xsl:when test="string(number(@Wert)) != 'NaN'">
<xsl:value-of select="@Wert"/>
<xsl:choose>
<xsl:when test="string($depends)"><xsl:text> × </xsl:text><xsl:value-of select="$depends"/></xsl:when>
<xsl:when test="string($unit)"><xsl:text> </xsl:text><xsl:value-of select="$unit"/></xsl:when>
</xsl:choose>
</xsl:when>
<xsl:otherwise><xsl:value-of select="string(@Wert)"/></xsl:otherwise>
</xsl:choose>
</xsl:template>

<!-- A number and its unit; a value that is no number as it stands, without the unit. -->
<xsl:template name="number-unit">
<xsl:param name="v"/>
<xsl:param name="unit"/>
<xsl:value-of select="$v"/>
<xsl:if test="string(number($v)) != 'NaN'"><xsl:text> </xsl:text><xsl:value-of select="$unit"/></xsl:if>
</xsl:template>

<!-- The name of a language text for a code; a code without a text prints as "unknown", an empty
     field stays empty. -->
<xsl:template name="named">
<xsl:param name="code"/>
<xsl:param name="name"/>
<xsl:choose>
<xsl:when test="not(string($code))"></xsl:when>
<xsl:when test="string($name)"><xsl:value-of select="$name"/></xsl:when>
<xsl:otherwise>Text(9503)</xsl:otherwise>
</xsl:choose>
</xsl:template>

<!-- A text with line breaks, line by line: a line break between two lines. The program's k:lines
     splits the text in one pass, however many lines it has. -->
<xsl:template name="lines">
<xsl:param name="text"/>
<xsl:for-each select="k:lines(string($text))">
<xsl:if test="position() &gt; 1"><br/></xsl:if>
<xsl:value-of select="."/>
</xsl:for-each>
</xsl:template>

<xsl:template name="yesno">
<xsl:param name="v" select="@Wert"/>
<xsl:choose>
<xsl:when test="$v = '1'"><b>Text(800)</b></xsl:when>
<xsl:otherwise>Text(801)</xsl:otherwise>
</xsl:choose>
</xsl:template>

<xsl:template name="onoff">
<xsl:param name="v" select="@Wert"/>
<xsl:choose>
<xsl:when test="$v = '1'">Text(58)</xsl:when>
<xsl:otherwise>Text(59)</xsl:otherwise>
</xsl:choose>
</xsl:template>

<!-- The comment of a project (both kinds). -->
<xsl:template name="comment">
<h2>Text(755)</h2>
<table border="1" cellspacing="0" cellpadding="3" width="100%">
<tr><td width="35%">Text(756)</td><td><xsl:value-of select="Kommentar/@Bezeichnung"/></td></tr>
<tr><td>Text(757)</td><td><xsl:value-of select="Kommentar/@Anlagenkennzeichen"/></td></tr>
<tr><td>Text(758)</td><td><xsl:value-of select="Kommentar/@Autor"/></td></tr>
<tr><td>Text(759)</td><td>
<xsl:value-of select="Kommentar/@Datum"/>
</td></tr>
<tr><td>Text(760)</td><td><xsl:value-of select="Kommentar/@Uhrzeit"/></td></tr>
<tr><td>Text(761)</td><td>
<xsl:call-template name="lines">
<xsl:with-param name="text" select="Kommentar/@Benutzerinformation | Kommentar[not(@Benutzerinformation)]/text()"/>
</xsl:call-template>
</td></tr>
</table>
</xsl:template>

<!-- The breaker's identification (LS of a breaker project, Tripunit of an Ixo project). -->
<xsl:template match="LS|Tripunit" mode="breaker">
<table border="1" cellspacing="0" cellpadding="3" width="100%">
<tr><td width="35%">Text(747)</td><td>
<xsl:choose>
<xsl:when test="@Baugroesse = 'unknown'">Text(9503)</xsl:when>
<xsl:otherwise><xsl:value-of select="@Baugroesse"/></xsl:otherwise>
</xsl:choose>
</td></tr>
<tr><td>Text(746)</td><td>
<xsl:choose>
<xsl:when test="@Funktion = '1' or @Funktion = '2' or @Funktion = '3' or @Funktion = '4'">
<xsl:value-of select="k:text('KyrIxoControl', 103 + number(@Funktion))"/>
</xsl:when>
<xsl:when test="string(number(@Funktion)) != 'NaN'">Text(9503)</xsl:when>
<xsl:otherwise><xsl:value-of select="@Funktion"/></xsl:otherwise>
</xsl:choose>
</td></tr>
<tr><td>Text(9501)</td><td><xsl:value-of select="@Typ"/></td></tr>
<tr><td>Text(12)</td><td><xsl:value-of select="@Seriennr"/></td></tr>
<tr><td>Text(748)</td><td><xsl:value-of select="@SW-Version"/></td></tr>
<tr><td>Text(750)</td><td><xsl:call-template name="yesno"><xsl:with-param name="v" select="@Modul"/></xsl:call-template></td></tr>
<tr><td>Text(751)</td><td><xsl:call-template name="yesno"><xsl:with-param name="v" select="@Idn-Modul"/></xsl:call-template></td></tr>
<tr><td>Text(752)</td><td>
<xsl:choose>
<xsl:when test="number(@Polzahl) &gt; 0"><xsl:value-of select="number(@Polzahl)"/></xsl:when>
<xsl:when test="string(number(@Polzahl)) = 'NaN' and string(@Polzahl)">Text(9503)</xsl:when>
</xsl:choose>
</td></tr>
<tr><td>Text(753)</td><td>
<xsl:choose>
<xsl:when test="@Nullstrom = '100'"><xsl:value-of select="k:text('DataLayer', 1)"/></xsl:when>
<xsl:when test="@Nullstrom = '60'"><xsl:value-of select="k:text('DataLayer', 2)"/></xsl:when>
<xsl:when test="@Nullstrom = '0'"><xsl:value-of select="k:text('DataLayer', 3)"/></xsl:when>
<xsl:when test="@Nullstrom = '-'">Text(9502)</xsl:when>
<xsl:when test="string(number(@Nullstrom)) != 'NaN'">Text(9503)</xsl:when>
<xsl:otherwise><xsl:value-of select="@Nullstrom"/></xsl:otherwise>
</xsl:choose>
</td></tr>
<tr><td>Text(754)</td><td><xsl:call-template name="number-unit"><xsl:with-param name="v" select="@Nennstrom"/><xsl:with-param name="unit" select="'A'"/></xsl:call-template></td></tr>
</table>
</xsl:template>

<xsl:template match="Modul" mode="breaker">
<xsl:if test="not((../@Modul | ../LS/@Modul) = '0') and (string(@Typ) or string(@HW-Version) or string(@SW-Version))">
<h3>Text(750)</h3>
<table border="1" cellspacing="0" cellpadding="3" width="100%">
<tr><td width="35%">Text(747)</td><td><xsl:value-of select="@Typ"/></td></tr>
<tr><td>Text(749)</td><td><xsl:value-of select="@HW-Version"/></td></tr>
<tr><td>Text(748)</td><td><xsl:value-of select="@SW-Version"/></td></tr>
</table>
</xsl:if>
</xsl:template>

<!-- A list of settings: name, switch position and value with its unit or reference quantity.
     A list whose every setting has the position that means no value (255) was never reported or
     set: it holds no breaker's settings and prints as not available. A list holding positions
     outside the type's lists (a position with the value "undef") says so above its table. -->
<xsl:template match="*" mode="settings">
<xsl:param name="title"/>
<xsl:param name="fixed" select="false()"/>
<h3><xsl:value-of select="$title"/></h3>
<xsl:choose>
<xsl:when test="*[@Idx] and not(*[@Idx][string(@Idx) != '255'])">
<p>Text(10100)</p>
</xsl:when>
<xsl:otherwise>
<xsl:if test="*[@Idx][@Wert = 'undef'][string(@Idx) != '255' and string(@Idx) != '-']">
<p>Text(11201)</p>
</xsl:if>
<xsl:apply-templates select="." mode="settings-table"><xsl:with-param name="fixed" select="$fixed"/></xsl:apply-templates>
</xsl:otherwise>
</xsl:choose>
</xsl:template>

<xsl:template match="*" mode="settings-table">
<xsl:param name="fixed"/>
<table border="1" cellspacing="0" cellpadding="3" width="100%">
<tr bgcolor="#e0e0e0">
<th align="left" width="25%">Text(765)</th>
<th align="left" width="20%">Text(766)</th>
<th align="left">Text(767)</th>
<xsl:if test="$fixed"><th align="left" width="20%">Text(824)</th></xsl:if>
</tr>
<xsl:for-each select="*">
<tr>
<td><xsl:call-template name="setting-name"/></td>
<xsl:choose>
<xsl:when test="self::I2T">
<td></td>
<td><xsl:call-template name="onoff"/></td>
</xsl:when>
<xsl:otherwise>
<td>
<xsl:choose>
<xsl:when test="@Idx = '-' or @Idx = '255'"><xsl:value-of select="k:text('KyrIxoControl', 202)"/></xsl:when>
<xsl:otherwise><xsl:value-of select="@Idx"/></xsl:otherwise>
</xsl:choose>
</td>
<td><xsl:call-template name="value-unit"/></td>
</xsl:otherwise>
</xsl:choose>
<xsl:if test="$fixed"><td>
<xsl:choose>
<xsl:when test="@FixValue = 'free'">Text(9504)</xsl:when>
<xsl:when test="@FixValue = 'fix'">Text(9505)</xsl:when>
<xsl:otherwise><xsl:value-of select="@FixValue"/></xsl:otherwise>
</xsl:choose>
</td></xsl:if>
</tr>
</xsl:for-each>
</table>
</xsl:template>

<xsl:template name="setting-name">
<xsl:choose>
<xsl:when test="self::I2T">I2t</xsl:when>
<xsl:otherwise><xsl:value-of select="local-name()"/></xsl:otherwise>
</xsl:choose>
</xsl:template>

<!-- ===== Breaker project ===== -->

<xsl:template match="Kyr">
<xsl:call-template name="heading"/>
<xsl:apply-templates select="Identifikation"/>
<xsl:apply-templates select="Schaltereinstellungen" mode="settings"><xsl:with-param name="title">Text(762)</xsl:with-param></xsl:apply-templates>
<xsl:apply-templates select="Sollwerte" mode="settings"><xsl:with-param name="title">Text(763)</xsl:with-param></xsl:apply-templates>
<xsl:apply-templates select="AktuelleWerte"/>
<xsl:apply-templates select="Diagnose"/>
<xsl:apply-templates select="Trendsettings"/>
</xsl:template>

<xsl:template match="Kyr/Identifikation">
<h2>Text(744)</h2>
<xsl:apply-templates select="LS" mode="breaker"/>
<xsl:apply-templates select="Modul" mode="breaker"/>
<xsl:call-template name="comment"/>
</xsl:template>

<xsl:template match="AktuelleWerte">
<h2>Text(764)</h2>
<xsl:if test="string(@Datum)">
<p>Text(759):
<xsl:value-of select="@Datum"/>
<xsl:text> </xsl:text>
<xsl:value-of select="@Uhrzeit"/>
</p>
</xsl:if>
<xsl:apply-templates select="Ausloesung"/>
<xsl:apply-templates select="Alarme"/>
<xsl:apply-templates select="Phasen"/>
<xsl:apply-templates select="Stromwerte"/>
<xsl:apply-templates select="Parameter" mode="settings"><xsl:with-param name="title">Text(772)</xsl:with-param></xsl:apply-templates>
</xsl:template>

<xsl:template match="Ausloesung|Alarme">
<h3>
<xsl:choose>
<xsl:when test="self::Ausloesung">Text(768)</xsl:when>
<xsl:otherwise>Text(769)</xsl:otherwise>
</xsl:choose>
</h3>
<table border="1" cellspacing="0" cellpadding="3" width="100%">
<xsl:for-each select="*">
<tr><td width="35%"><xsl:apply-templates select="." mode="flag-name"/></td><td><xsl:call-template name="yesno"/></td></tr>
</xsl:for-each>
</table>
</xsl:template>

<xsl:template match="Ausloesung/Ii" mode="flag-name">Text(782) (Ii)</xsl:template>
<xsl:template match="Ausloesung/Isd" mode="flag-name">Text(783) (Isd)</xsl:template>
<xsl:template match="Ausloesung/Ir" mode="flag-name">Text(784) (Ir)</xsl:template>
<xsl:template match="Ausloesung/Idn" mode="flag-name">Text(785) (Idn)</xsl:template>
<xsl:template match="Ausloesung/I2T" mode="flag-name">Text(786)</xsl:template>
<xsl:template match="Ausloesung/Com" mode="flag-name">Text(787)</xsl:template>
<xsl:template match="Ausloesung/Temp" mode="flag-name">Text(788)</xsl:template>
<xsl:template match="Ausloesung/Mot" mode="flag-name">Text(789)</xsl:template>
<xsl:template match="Alarme/Lastwarnung" mode="flag-name">Text(790)</xsl:template>
<xsl:template match="Alarme/Ueberlast1" mode="flag-name">Text(791)</xsl:template>
<xsl:template match="Alarme/Ueberlast2" mode="flag-name">Text(792)</xsl:template>
<xsl:template match="Alarme/Unsymmetrie" mode="flag-name">Text(793)</xsl:template>
<xsl:template match="*" mode="flag-name"><xsl:value-of select="local-name()"/></xsl:template>

<!-- Phase states: the load level 0 to 3 or 4 for a tripped phase, named as the live-data page
     names them: relative to Ir when the breaker has an Ir setting, else relative to In. -->
<xsl:template match="Phasen">
<xsl:variable name="base">
<xsl:choose>
<xsl:when test="/Kyr/Schaltereinstellungen/Ir | /Kyr/Sollwerte/Ir | /Kyr/AktuelleWerte/Parameter/Ir | ../Parameter/Ir">250</xsl:when>
<xsl:otherwise>579</xsl:otherwise>
</xsl:choose>
</xsl:variable>
<h3>Text(770)</h3>
<table border="1" cellspacing="0" cellpadding="3" width="100%">
<tr bgcolor="#e0e0e0"><th align="left" width="35%">Text(794)</th><th align="left">Text(795)</th></tr>
<xsl:for-each select="*">
<tr><td>
<xsl:choose>
<xsl:when test="self::Phase4">N</xsl:when>
<xsl:otherwise>L<xsl:value-of select="substring-after(local-name(), 'Phase')"/></xsl:otherwise>
</xsl:choose>
</td><td>
<xsl:choose>
<xsl:when test="@Wert = '0' or @Wert = '1' or @Wert = '2' or @Wert = '3' or @Wert = '4'">
<xsl:value-of select="k:text('KyrIxoControl', $base + @Wert)"/>
</xsl:when>
<xsl:otherwise><xsl:value-of select="string(@Wert)"/></xsl:otherwise>
</xsl:choose>
</td></tr>
</xsl:for-each>
</table>
</xsl:template>

<xsl:template match="Stromwerte">
<h3>Text(771)</h3>
<table border="1" cellspacing="0" cellpadding="3" width="100%">
<tr bgcolor="#e0e0e0"><th align="left" width="35%"></th><th align="right">Text(796) [A]</th><th align="right">Text(797) [%]</th></tr>
<xsl:for-each select="*[substring(local-name(), string-length(local-name()) - 2) = 'abs']">
<xsl:variable name="base" select="substring(local-name(), 1, string-length(local-name()) - 3)"/>
<tr>
<td><xsl:call-template name="current-name"><xsl:with-param name="base" select="$base"/></xsl:call-template></td>
<td align="right">
<xsl:value-of select="k:number(@Wert, '##0.0#')"/>
</td>
<td align="right">
<xsl:for-each select="../*[local-name() = concat($base, 'rel')]">
<xsl:value-of select="k:number(@Wert, '##0.0#')"/>
</xsl:for-each>
</td>
</tr>
</xsl:for-each>
</table>
</xsl:template>

<xsl:template name="current-name">
<xsl:param name="base"/>
<xsl:choose>
<xsl:when test="$base = 'IEff1'">I1</xsl:when>
<xsl:when test="$base = 'IEff2'">I2</xsl:when>
<xsl:when test="$base = 'IEff3'">I3</xsl:when>
<xsl:when test="$base = 'IEff4'">IN</xsl:when>
<xsl:when test="$base = 'IdnEff'">Text(799)</xsl:when>
<xsl:when test="$base = 'Imax'">Text(798)</xsl:when>
<xsl:otherwise><xsl:value-of select="$base"/></xsl:otherwise>
</xsl:choose>
</xsl:template>

<xsl:template match="Diagnose">
<h2>Text(773)</h2>
<xsl:if test="not(DiagnoseSatz)"><p>Text(775)</p></xsl:if>
<xsl:for-each select="DiagnoseSatz">
<!-- Named as the diagnosis pages name the record: its number from 1, two digits. -->
<h3><xsl:value-of select="k:text('KyrIxoControl', 127)"/><xsl:text> </xsl:text>
<xsl:choose>
<xsl:when test="number(@Nr) = number(@Nr)"><xsl:value-of select="format-number(@Nr + 1, '00')"/></xsl:when>
<xsl:otherwise><xsl:value-of select="@Nr"/></xsl:otherwise>
</xsl:choose></h3>
<xsl:if test="string(@Datum)">
<p>Text(759):
<xsl:value-of select="@Datum"/>
<xsl:text> </xsl:text>
<xsl:value-of select="@Uhrzeit"/>
</p>
</xsl:if>
<xsl:apply-templates select="Ausloesung"/>
<xsl:apply-templates select="Alarme"/>
<xsl:apply-templates select="Parameter" mode="settings"><xsl:with-param name="title">Text(772)</xsl:with-param></xsl:apply-templates>
<xsl:apply-templates select="Phasen"/>
</xsl:for-each>
</xsl:template>

<xsl:template match="Trendsettings">
<h2>Text(776)</h2>
<table border="1" cellspacing="0" cellpadding="3" width="100%">
<tr><td width="35%">Text(777)</td><td>
<xsl:choose>
<xsl:when test="TrendValues/@Wert = 'REL'">Text(779)</xsl:when>
<xsl:otherwise>Text(778)</xsl:otherwise>
</xsl:choose>
</td></tr>
<tr><td>Text(780)</td><td><xsl:call-template name="number-unit"><xsl:with-param name="v" select="SamplingRate/@Wert"/><xsl:with-param name="unit" select="'s'"/></xsl:call-template></td></tr>
</table>
</xsl:template>

<!-- ===== Ixo project ===== -->

<xsl:template match="Ixo">
<xsl:call-template name="heading"/>
<xsl:apply-templates select="Identifikation"/>
<xsl:apply-templates select="Einstellungen"/>
<xsl:call-template name="motor"/>
<xsl:apply-templates select="Ausgangsbedingungen"/>
<xsl:apply-templates select="Defaultanzeige"/>
<xsl:apply-templates select="Parameter" mode="settings">
<xsl:with-param name="title">Text(823)</xsl:with-param>
<xsl:with-param name="fixed" select="true()"/>
</xsl:apply-templates>
<xsl:apply-templates select="Labels"/>
</xsl:template>

<xsl:template match="Ixo/Identifikation">
<h2>Text(744)</h2>
<table border="1" cellspacing="0" cellpadding="3" width="100%">
<tr><td width="35%">Text(802)</td><td><xsl:value-of select="@Firmware-Version"/></td></tr>
<tr><td>Text(803)</td><td><xsl:value-of select="@Ixo-Version"/></td></tr>
<tr><td>Text(12)</td><td><xsl:value-of select="@Seriennummer"/></td></tr>
</table>
<xsl:call-template name="comment"/>
<xsl:if test="string(Tripunit/@Baugroesse)">
<h2>Text(804)</h2>
<xsl:apply-templates select="Tripunit" mode="breaker"/>
<xsl:apply-templates select="Tripunit/Modul" mode="breaker"/>
</xsl:if>
</xsl:template>

<!-- The device's settings; the password is never shown. -->
<xsl:template match="Einstellungen">
<h2>Text(805)</h2>
<table border="1" cellspacing="0" cellpadding="3" width="100%">
<tr><td width="35%">Text(806)</td><td><xsl:value-of select="@Sprache"/></td></tr>
<xsl:if test="@Profibus-Profil">
<tr><td>Text(9)</td><td><xsl:value-of select="@Profibus-Profil"/></td></tr>
</xsl:if>
<tr><td>Text(807)</td><td><xsl:call-template name="onoff"><xsl:with-param name="v" select="@Absolutwertdarstellung"/></xsl:call-template></td></tr>
<tr><td>Text(808)</td><td><xsl:call-template name="onoff"><xsl:with-param name="v" select="@Anlaufstop"/></xsl:call-template></td></tr>
<xsl:if test="@Sommerzeit">
<tr><td>Text(809)</td><td><xsl:call-template name="onoff"><xsl:with-param name="v" select="@Sommerzeit"/></xsl:call-template></td></tr>
</xsl:if>
<xsl:if test="@Quittierung">
<tr><td>Text(810)</td><td><xsl:call-template name="onoff"><xsl:with-param name="v" select="@Quittierung"/></xsl:call-template></td></tr>
</xsl:if>
</table>
</xsl:template>

<xsl:template name="motor">
<h2>Text(811)</h2>
<table border="1" cellspacing="0" cellpadding="3" width="100%">
<tr><td width="35%">Text(812)</td><td>
<xsl:call-template name="named">
<xsl:with-param name="code" select="Motor/@function"/>
<xsl:with-param name="name" select="k:text('Motorstarter', 99 + Motor/@function)"/>
</xsl:call-template>
</td></tr>
<tr><td>Text(813)</td><td>
<xsl:choose>
<xsl:when test="Motor/@SchaltelementTyp = '0'"><xsl:value-of select="k:text('KyrIxoControl', 237)"/></xsl:when>
<xsl:when test="Motor/@SchaltelementTyp = '1'"><xsl:value-of select="k:text('KyrIxoControl', 238)"/></xsl:when>
<xsl:otherwise><xsl:call-template name="named"><xsl:with-param name="code" select="Motor/@SchaltelementTyp"/></xsl:call-template></xsl:otherwise>
</xsl:choose>
</td></tr>
<tr><td>Text(814)</td><td><xsl:call-template name="number-unit"><xsl:with-param name="v" select="Motor/@Umschaltzeit"/><xsl:with-param name="unit" select="'ms'"/></xsl:call-template></td></tr>
<xsl:if test="Fernantrieb">
<tr><td>Text(815)</td><td>
<xsl:choose>
<xsl:when test="Fernantrieb/@value = '0' or Fernantrieb/@value = '1'"><xsl:call-template name="onoff"><xsl:with-param name="v" select="Fernantrieb/@value"/></xsl:call-template></xsl:when>
<xsl:otherwise><xsl:call-template name="named"><xsl:with-param name="code" select="Fernantrieb/@value"/></xsl:call-template></xsl:otherwise>
</xsl:choose>
</td></tr>
</xsl:if>
</table>
</xsl:template>

<xsl:template match="Ausgangsbedingungen">
<h2>Text(816)</h2>
<table border="1" cellspacing="0" cellpadding="3" width="100%">
<tr bgcolor="#e0e0e0"><th align="left" width="35%">Text(817)</th><th align="left">Text(818)</th><th align="left">Text(819)</th></tr>
<xsl:for-each select="@*[not(contains(name(), 'enable'))]">
<xsl:variable name="output" select="name()"/>
<tr>
<td><xsl:value-of select="$output"/></td>
<td><xsl:call-template name="output-condition"><xsl:with-param name="g" select="."/></xsl:call-template></td>
<td><xsl:call-template name="yesno"><xsl:with-param name="v" select="../@*[name() = concat($output, 'enable')]"/></xsl:call-template></td>
</tr>
</xsl:for-each>
</table>
</xsl:template>

<!-- An output condition: the global index of the device database's output table. The conditions
     have their own texts; a motor function set on an output and the remote drive print as those. -->
<xsl:template name="output-condition">
<xsl:param name="g"/>
<xsl:variable name="condition" select="k:text('QAssignment', $g)"/>
<xsl:variable name="motor" select="k:text('Motorstarter', $g)"/>
<xsl:choose>
<xsl:when test="not(string($g))"></xsl:when>
<xsl:when test="string($condition)"><xsl:value-of select="$condition"/></xsl:when>
<xsl:when test="string($motor)"><xsl:value-of select="$motor"/></xsl:when>
<xsl:when test="$g = '104'">Text(815)</xsl:when>
<xsl:otherwise>Text(9503)</xsl:otherwise>
</xsl:choose>
</xsl:template>

<xsl:template match="Defaultanzeige">
<h2>Text(820)</h2>
<table border="1" cellspacing="0" cellpadding="3" width="100%">
<tr bgcolor="#e0e0e0"><th align="left" width="35%">Text(821)</th><th align="left">Text(822)</th></tr>
<xsl:for-each select="@*">
<tr><td><xsl:value-of select="number(substring(name(), 2)) + 1"/></td><td>
<xsl:call-template name="named">
<xsl:with-param name="code" select="."/>
<xsl:with-param name="name" select="k:text('DefaultDisplay', .)"/>
</xsl:call-template>
</td></tr>
</xsl:for-each>
</table>
</xsl:template>

<xsl:template match="Labels">
<h2>Text(825)</h2>
<table border="1" cellspacing="0" cellpadding="3" width="100%">
<tr bgcolor="#e0e0e0"><th align="left" width="10%"></th><th align="left">Text(826)</th><th align="left">Text(817)</th></tr>
<xsl:for-each select="Input">
<xsl:variable name="n" select="@name"/>
<tr>
<td>I<xsl:value-of select="$n"/> / Q<xsl:value-of select="$n"/></td>
<td><xsl:value-of select="@text"/></td>
<td><xsl:value-of select="../Output[@name = $n]/@text"/></td>
</tr>
</xsl:for-each>
</table>
</xsl:template>

</xsl:stylesheet>
