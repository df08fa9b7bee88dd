' first comment

REM a rem line
'   spaced <b>&amp;</b>
' closes ]]> early


