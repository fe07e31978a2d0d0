<?xml version="1.0" encoding="UTF-8"?>
<!-- Turns a Kelvix call trace into one HTML page: totals per member at the
     top, then every call in order with its inputs, outputs, result and
     duration; failing calls are marked. XSLT 1.0, for xsltproc and browsers. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="xml" omit-xml-declaration="yes" doctype-system="about:legacy-compat" encoding="UTF-8"
              indent="yes"/>

  <xsl:key name="member" match="Method" use="concat(@Interface, '.', @Name)"/>
  <!-- An InOut parameter appears twice in its record: at entry, then at exit. -->
  <xsl:key name="param" match="Parameter" use="concat(generate-id(..), '|', @Name)"/>

  <!-- ExecutionTime is written as "%e" (1.234000e-05), which XPath 1.0 cannot read. -->
  <xsl:template name="seconds">
    <xsl:param name="text"/>
    <xsl:choose>
      <xsl:when test="contains($text, 'e')">
        <xsl:call-template name="scale">
          <xsl:with-param name="value" select="number(substring-before($text, 'e'))"/>
          <xsl:with-param name="exponent" select="number(translate(substring-after($text, 'e'), '+', ''))"/>
        </xsl:call-template>
      </xsl:when>
      <xsl:otherwise><xsl:value-of select="number($text)"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template name="scale">
    <xsl:param name="value"/>
    <xsl:param name="exponent"/>
    <xsl:choose>
      <xsl:when test="$exponent &gt; 0">
        <xsl:call-template name="scale">
          <xsl:with-param name="value" select="$value * 10"/>
          <xsl:with-param name="exponent" select="$exponent - 1"/>
        </xsl:call-template>
      </xsl:when>
      <xsl:when test="$exponent &lt; 0">
        <xsl:call-template name="scale">
          <xsl:with-param name="value" select="$value div 10"/>
          <xsl:with-param name="exponent" select="$exponent + 1"/>
        </xsl:call-template>
      </xsl:when>
      <xsl:otherwise><xsl:value-of select="$value"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- The summed durations of $calls, in seconds. -->
  <xsl:template name="total">
    <xsl:param name="calls"/>
    <xsl:param name="sum" select="0"/>
    <xsl:choose>
      <xsl:when test="$calls">
        <xsl:variable name="one">
          <xsl:call-template name="seconds">
            <xsl:with-param name="text" select="$calls[1]/Execution/@ExecutionTime"/>
          </xsl:call-template>
        </xsl:variable>
        <xsl:call-template name="total">
          <xsl:with-param name="calls" select="$calls[position() &gt; 1]"/>
          <xsl:with-param name="sum" select="$sum + number($one)"/>
        </xsl:call-template>
      </xsl:when>
      <xsl:otherwise><xsl:value-of select="$sum"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template name="ms">
    <xsl:param name="seconds"/>
    <xsl:value-of select="format-number($seconds * 1000, '0.000')"/>
  </xsl:template>

  <xsl:template match="/">
    <html>
      <head>
        <meta charset="UTF-8"/>
        <title>Kelvix call trace</title>
        <style>
          body { font-family: sans-serif; font-size: 13px; margin: 1em; }
          table { border-collapse: collapse; margin-bottom: 1.5em; }
          th, td { border: 1px solid #bbb; padding: 2px 6px; text-align: left; vertical-align: top; }
          th { background: #e4e8ef; }
          td.n { text-align: right; }
          tr.fail td { background: #fbd8d8; }
          .t { color: #666; }
        </style>
      </head>
      <body>
        <h1>Kelvix call trace</h1>
        <xsl:variable name="calls" select="//Method"/>
        <p id="summary">
          <xsl:value-of select="count($calls)"/> calls, <xsl:value-of
            select="count($calls[starts-with(HRESULT/@Value, '0x8')])"/> failed.
        </p>
        <h2>Totals per member</h2>
        <table id="totals">
          <tr><th>Member</th><th>Calls</th><th>Failures</th><th>Total ms</th><th>Mean ms</th></tr>
          <xsl:for-each select="$calls[generate-id() = generate-id(key('member', concat(@Interface, '.', @Name))[1])]">
            <xsl:sort select="concat(@Interface, '.', @Name)"/>
            <xsl:variable name="group" select="key('member', concat(@Interface, '.', @Name))"/>
            <xsl:variable name="sum">
              <xsl:call-template name="total"><xsl:with-param name="calls" select="$group"/></xsl:call-template>
            </xsl:variable>
            <tr>
              <xsl:if test="$group[starts-with(HRESULT/@Value, '0x8')]"><xsl:attribute name="class">fail</xsl:attribute></xsl:if>
              <td><xsl:value-of select="concat(@Interface, '.', @Name)"/></td>
              <td class="n"><xsl:value-of select="count($group)"/></td>
              <td class="n"><xsl:value-of select="count($group[starts-with(HRESULT/@Value, '0x8')])"/></td>
              <td class="n"><xsl:call-template name="ms"><xsl:with-param name="seconds" select="$sum"/></xsl:call-template></td>
              <td class="n"><xsl:call-template name="ms"><xsl:with-param name="seconds" select="$sum div count($group)"/></xsl:call-template></td>
            </tr>
          </xsl:for-each>
        </table>
        <h2>Calls</h2>
        <table id="calls">
          <tr><th>#</th><th>Time</th><th>Thread</th><th>Member</th><th>Inputs</th><th>Outputs</th><th>Result</th><th>ms</th></tr>
          <xsl:for-each select="$calls">
            <tr>
              <xsl:if test="starts-with(HRESULT/@Value, '0x8')"><xsl:attribute name="class">fail</xsl:attribute></xsl:if>
              <td class="n"><xsl:value-of select="position()"/></td>
              <td><xsl:value-of select="@StartTime"/></td>
              <td class="n"><xsl:value-of select="@Thread"/></td>
              <td><xsl:value-of select="concat(@Interface, '.', @Name)"/></td>
              <td>
                <xsl:apply-templates select="Parameter[@Direction = 'In' or (@Direction = 'InOut' and
                  generate-id() = generate-id(key('param', concat(generate-id(..), '|', @Name))[1]))]"/>
                <xsl:text>&#160;</xsl:text>
              </td>
              <td>
                <xsl:apply-templates select="Parameter[@Direction = 'Out' or (@Direction = 'InOut' and
                  generate-id() != generate-id(key('param', concat(generate-id(..), '|', @Name))[1]))]"/>
                <xsl:text>&#160;</xsl:text>
              </td>
              <td>
                <xsl:value-of select="HRESULT/@Value"/>
                <xsl:if test="HRESULT/@Message"><br/><xsl:value-of select="HRESULT/@Message"/></xsl:if>
              </td>
              <td class="n">
                <xsl:call-template name="ms">
                  <xsl:with-param name="seconds">
                    <xsl:call-template name="seconds">
                      <xsl:with-param name="text" select="Execution/@ExecutionTime"/>
                    </xsl:call-template>
                  </xsl:with-param>
                </xsl:call-template>
              </td>
            </tr>
          </xsl:for-each>
        </table>
      </body>
    </html>
  </xsl:template>

  <xsl:template match="Parameter">
    <div>
      <xsl:value-of select="@Name"/>
      <xsl:text> = </xsl:text>
      <xsl:choose>
        <xsl:when test="@NumDims = '0'">(null array)</xsl:when>
        <xsl:when test="@NumDims">
          <xsl:value-of select="concat('[', @DimSizes, ']')"/>
          <xsl:if test="Element">
            <xsl:text> {</xsl:text>
            <xsl:for-each select="Element">
              <xsl:if test="position() &gt; 1">, </xsl:if>
              <xsl:value-of select="@Value"/>
            </xsl:for-each>
            <xsl:if test="count(Element) &lt; number(substring-before(concat(@DimSizes, ','), ','))">, ...</xsl:if>
            <xsl:text>}</xsl:text>
          </xsl:if>
        </xsl:when>
        <xsl:otherwise><xsl:value-of select="@Value"/></xsl:otherwise>
      </xsl:choose>
      <span class="t"><xsl:value-of select="concat(' ', @DataType)"/></span>
    </div>
  </xsl:template>
</xsl:stylesheet>
